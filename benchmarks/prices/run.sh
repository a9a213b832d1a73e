#!/usr/bin/env bash
# Start-up cost of the default prices (parse, additions, conversion, merges),
# natively, in WebAssembly under node and in headless Chromium. Prints
# figures. Uses the build folder QV_BUILD (default build/; tools/build.sh
# configures it).
#   bash benchmarks/prices/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${QV_BUILD:-build}
SORTIE=$B/bench-prices
mkdir -p "$SORTIE"
DRAPEAUX=(-std=c++20 -O2 -ffp-contract=off -Isrc)
LIBS=(prices/libqv_prices.a company/libqv_company.a ui/libqv_ui.a model/libqv_model.a)

echo "== natif"
cmake --build "$B/native" --target qv_prices >/dev/null
ccache g++ "${DRAPEAUX[@]}" benchmarks/prices/demarrage_bench.cpp "${LIBS[@]/#/$B/native/src/}" \
  -o "$SORTIE/demarrage_bench"
"$SORTIE/demarrage_bench"

echo "== WebAssembly (node)"
export NODE_PATH=/usr/share/nodejs EM_COMPILER_WRAPPER=ccache
cmake --build "$B/wasm" --target qv_prices >/dev/null
em++ "${DRAPEAUX[@]}" -O3 -fwasm-exceptions --bind -sENVIRONMENT=node,web -sALLOW_MEMORY_GROWTH=1 \
  benchmarks/prices/demarrage_bench.cpp "${LIBS[@]/#/$B/wasm/src/}" -o "$SORTIE/demarrage_bench.cjs"
node --no-experimental-fetch "$SORTIE/demarrage_bench.cjs"

echo "== WebAssembly (Chromium headless)"
node benchmarks/prices/chromium.mjs "$SORTIE"
