#!/usr/bin/env bash
# Both JSON readers on objects of 10^5 and 10^6 keys (with repeated keys),
# beside node's JSON.parse: the page's reader natively and in WebAssembly
# under node, and the service's reader through its identity endpoint (no
# token needed, the case an attacker would pick). Prints seconds.
#   bash benchmarks/json/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${QV_BUILD:-build}
SORTIE=$B/bench-json
mkdir -p "$SORTIE"
DRAPEAUX=(-std=c++20 -O2 -ffp-contract=off -Isrc)
cmake --build "$B/native" --target qv_model quilvor-service >/dev/null
ccache g++ "${DRAPEAUX[@]}" benchmarks/json/lecture_bench.cpp "$B/native/src/model/libqv_model.a" \
  -o "$SORTIE/lecture_bench"
if [ -d "$B/wasm" ]; then
  export NODE_PATH=/usr/share/nodejs EM_COMPILER_WRAPPER=ccache
  cmake --build "$B/wasm" --target qv_model >/dev/null
  em++ "${DRAPEAUX[@]}" -fwasm-exceptions -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1 \
    benchmarks/json/lecture_bench.cpp "$B/wasm/src/model/libqv_model.a" -o "$SORTIE/lecture_bench.cjs"
fi
QV_BUILD=$B node benchmarks/json/run.mjs "$SORTIE"
