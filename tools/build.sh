#!/usr/bin/env bash
# Builds everything: the native tree (libraries, unit tests, desktop shell,
# local service), the WebAssembly module, and the page in dist/.
#   tools/build.sh [native|wasm|page|all]   (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
RACINE=$PWD
CIBLE=${1:-all}
# Build folder and page folder; a developer may give their own so that two
# builds never share a folder.
B=${QV_BUILD:-build}
DIST=${QV_DIST:-dist}
JOBS=${QV_JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/quilvor-ccache}
mkdir -p "$CCACHE_DIR" 2>/dev/null || export CCACHE_DIR=$HOME/.cache/quilvor-ccache

echec() { echo "ÉCHEC de la construction : $*" >&2; exit 1; }
etape() { echo "== construction : $*"; }

natif() {
  etape "natif (g++)"
  cmake -S . -B $B/native -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DQV_DIST_DIR="$(realpath -m "$DIST")" \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache >$B/cmake-native.log 2>&1 \
    || { cat $B/cmake-native.log; echec "configuration native (cmake)"; }
  cmake --build $B/native -j "$JOBS" || echec "compilation native"
}

wasm() {
  etape "WebAssembly (em++)"
  export NODE_PATH=/usr/share/nodejs EM_COMPILER_WRAPPER=ccache
  emcmake cmake -S . -B $B/wasm -G Ninja -DCMAKE_BUILD_TYPE=Release >$B/cmake-wasm.log 2>&1 \
    || { cat $B/cmake-wasm.log; echec "configuration WebAssembly (emcmake)"; }
  cmake --build $B/wasm -j "$JOBS" || echec "compilation WebAssembly"
  etape "découpage du module"
  node tools/decouper-module.mjs "$B/wasm" || echec "découpage du module"
}

page() {
  etape "page (dist/)"
  node tools/assemble-page.mjs "$B/wasm" deploy/local.json "$DIST" || echec "assemblage de dist/"
}

mkdir -p "$B"
case "$CIBLE" in
  native) natif ;;
  wasm) wasm ;;
  page) page ;;
  all) wasm; page; natif ;;
  *) echec "cible inconnue : $CIBLE (native, wasm, page ou all)" ;;
esac
