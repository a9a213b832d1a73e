# Sourced by the C++ benchmarks' scripts, from the repository's root. Sets B,
# the build folder (QV_BUILD, default build/; tools/build.sh configures it),
# and gives:
#   banc_construire native|wasm <target>   builds one benchmark of that build
#   banc_natif <target> [args...]          builds the native one and runs it
#   banc_wasm <target> [args...]           builds the WebAssembly one and runs it under node
# Their flags and libraries are the build's own (benchmarks/CMakeLists.txt);
# the programs are <build>/native/benchmarks/<target> and
# <build>/wasm/benchmarks/<target>.cjs.
B=${QV_BUILD:-build}
export NODE_PATH=/usr/share/nodejs EM_COMPILER_WRAPPER=ccache
banc_construire() {
  [ -d "$B/$1" ] || { echo "construction $B/$1 absente : lancez d'abord bash tools/build.sh all" >&2; return 1; }
  cmake --build "$B/$1" --target "$2" >/dev/null
}
banc_natif() {
  local cible=$1
  shift
  banc_construire native "$cible"
  "$B/native/benchmarks/$cible" "$@"
}
banc_wasm() {
  local cible=$1
  shift
  banc_construire wasm "$cible"
  node --no-experimental-fetch "$B/wasm/benchmarks/$cible.cjs" "$@"
}
