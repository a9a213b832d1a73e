#!/usr/bin/env bash
# The page's JSON writer on a 5,000-line quote and on a text of escapes,
# beside node's JSON.stringify: natively and in WebAssembly under node.
# Prints milliseconds (best and median of 31).
#   bash benchmarks/json/ecriture.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${QV_BUILD:-build}
SORTIE=$B/bench-json
mkdir -p "$SORTIE"
DRAPEAUX=(-std=c++20 -O2 -ffp-contract=off -Isrc)
cmake --build "$B/native" --target qv_model >/dev/null
ccache g++ "${DRAPEAUX[@]}" benchmarks/json/ecriture_bench.cpp "$B/native/src/model/libqv_model.a" \
  -o "$SORTIE/ecriture_bench"
if [ -d "$B/wasm" ]; then
  export NODE_PATH=/usr/share/nodejs EM_COMPILER_WRAPPER=ccache
  cmake --build "$B/wasm" --target qv_model >/dev/null
  em++ "${DRAPEAUX[@]}" -O3 -fwasm-exceptions -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1 \
    benchmarks/json/ecriture_bench.cpp "$B/wasm/src/model/libqv_model.a" -o "$SORTIE/ecriture_bench.cjs"
fi
node benchmarks/json/ecriture.mjs "$SORTIE"
