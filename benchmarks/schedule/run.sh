#!/usr/bin/env bash
# Benchmark of the works schedule: a 600-line quote, and the same with a
# line of quantity 1e9, computed, drawn and built as a Word file,
# natively and in WebAssembly under node. Prints figures. Uses the
# libraries of the build folder (QV_BUILD, default build/).
#   bash benchmarks/schedule/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${QV_BUILD:-build}
SORTIE=$B/bench-schedule
mkdir -p "$SORTIE"
DRAPEAUX=(-std=c++20 -O2 -ffp-contract=off -Isrc)
LIBS=(schedule billing office saving print needs prices company ui model)

echo "== natif"
cmake --build "$B/native" --target qv_schedule >/dev/null
ccache g++ "${DRAPEAUX[@]}" benchmarks/schedule/planning_bench.cpp \
  $(for l in "${LIBS[@]}"; do echo "$B/native/src/$l/libqv_$l.a"; done) -o "$SORTIE/planning_bench"
"$SORTIE/planning_bench"

echo "== WebAssembly"
export NODE_PATH=/usr/share/nodejs EM_COMPILER_WRAPPER=ccache
cmake --build "$B/wasm" --target qv_schedule >/dev/null
em++ "${DRAPEAUX[@]}" -fwasm-exceptions -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 benchmarks/schedule/planning_bench.cpp \
  $(for l in "${LIBS[@]}"; do echo "$B/wasm/src/$l/libqv_$l.a"; done) -o "$SORTIE/planning_bench.cjs"
node --no-experimental-fetch "$SORTIE/planning_bench.cjs"
