#!/usr/bin/env bash
# Benchmark of the quote model: load, total and serialise a quote of 5,000
# lines in 200 lots, natively and in WebAssembly under node. Prints figures.
# Uses the model library of the build folder (QV_BUILD, default build/;
# tools/build.sh configures it).
#   bash benchmarks/model/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${QV_BUILD:-build}
SORTIE=$B/bench-model
mkdir -p "$SORTIE"
DRAPEAUX=(-std=c++20 -O2 -ffp-contract=off -Isrc)

echo "== natif"
cmake --build "$B/native" --target qv_model >/dev/null
ccache g++ "${DRAPEAUX[@]}" benchmarks/model/devis_bench.cpp "$B/native/src/model/libqv_model.a" \
  -o "$SORTIE/devis_bench"
"$SORTIE/devis_bench"

echo "== WebAssembly"
export NODE_PATH=/usr/share/nodejs EM_COMPILER_WRAPPER=ccache
cmake --build "$B/wasm" --target qv_model >/dev/null
em++ "${DRAPEAUX[@]}" -fwasm-exceptions -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 \
  benchmarks/model/devis_bench.cpp "$B/wasm/src/model/libqv_model.a" -o "$SORTIE/devis_bench.cjs"
node --no-experimental-fetch "$SORTIE/devis_bench.cjs"
