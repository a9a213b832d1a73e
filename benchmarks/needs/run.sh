#!/usr/bin/env bash
# Benchmark of the site needs: needs, totals, cross table, margin analysis
# and the needs box's markup of a 5,000-line quote, natively and in
# WebAssembly under node; then in the page (benchmarks/needs/page.mjs).
# Prints figures. Uses the libraries of the build folder (QV_BUILD, default
# build/; tools/build.sh configures it).
#   bash benchmarks/needs/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${QV_BUILD:-build}
SORTIE=$B/bench-needs
mkdir -p "$SORTIE"
DRAPEAUX=(-std=c++20 -O2 -ffp-contract=off -Isrc)
LIBS=(needs prices company ui model)

echo "== natif"
cmake --build "$B/native" --target qv_needs >/dev/null
ccache g++ "${DRAPEAUX[@]}" benchmarks/needs/besoins_bench.cpp \
  $(for l in "${LIBS[@]}"; do echo "$B/native/src/$l/libqv_$l.a"; done) -o "$SORTIE/besoins_bench"
"$SORTIE/besoins_bench"

echo "== WebAssembly"
export NODE_PATH=/usr/share/nodejs EM_COMPILER_WRAPPER=ccache
cmake --build "$B/wasm" --target qv_needs >/dev/null
em++ "${DRAPEAUX[@]}" -fwasm-exceptions -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 benchmarks/needs/besoins_bench.cpp \
  $(for l in "${LIBS[@]}"; do echo "$B/wasm/src/$l/libqv_$l.a"; done) -o "$SORTIE/besoins_bench.cjs"
node --no-experimental-fetch "$SORTIE/besoins_bench.cjs"

if [ -f "${QV_DIST:-dist}/index.html" ]; then
  echo "== dans la page (Chromium)"
  node benchmarks/needs/page.mjs
fi
