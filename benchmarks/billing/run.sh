#!/usr/bin/env bash
# Benchmark of progress billing: the last of 24 situations on a 2,000-line
# quote, computed, drawn as the window's markup and built as a Word file,
# natively and in WebAssembly under node. Prints figures. Uses the
# libraries of the build folder (QV_BUILD, default build/).
#   bash benchmarks/billing/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${QV_BUILD:-build}
SORTIE=$B/bench-billing
mkdir -p "$SORTIE"
DRAPEAUX=(-std=c++20 -O2 -ffp-contract=off -Isrc)
LIBS=(billing office saving print company ui model)

echo "== natif"
cmake --build "$B/native" --target qv_billing >/dev/null
ccache g++ "${DRAPEAUX[@]}" benchmarks/billing/situations_bench.cpp \
  $(for l in "${LIBS[@]}"; do echo "$B/native/src/$l/libqv_$l.a"; done) -o "$SORTIE/situations_bench"
"$SORTIE/situations_bench"

echo "== WebAssembly"
export NODE_PATH=/usr/share/nodejs EM_COMPILER_WRAPPER=ccache
cmake --build "$B/wasm" --target qv_billing >/dev/null
em++ "${DRAPEAUX[@]}" -fwasm-exceptions -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 benchmarks/billing/situations_bench.cpp \
  $(for l in "${LIBS[@]}"; do echo "$B/wasm/src/$l/libqv_$l.a"; done) -o "$SORTIE/situations_bench.cjs"
node --no-experimental-fetch "$SORTIE/situations_bench.cjs"
