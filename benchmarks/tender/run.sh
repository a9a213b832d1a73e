#!/usr/bin/env bash
# Benchmark of the tender matching: a 2,000-line tender matched against the
# default catalogue and its report drawn, natively and in WebAssembly under
# node. Prints figures. Uses the libraries of the build folder (QV_BUILD,
# default build/; tools/build.sh configures it).
#   bash benchmarks/tender/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${QV_BUILD:-build}
SORTIE=$B/bench-tender
mkdir -p "$SORTIE"
DRAPEAUX=(-std=c++20 -O2 -ffp-contract=off -Isrc)
LIBS=(tender/libqv_tender.a takeoff/libqv_takeoff.a print/libqv_print.a prices/libqv_prices.a
      company/libqv_company.a ui/libqv_ui.a model/libqv_model.a)

echo "== natif"
cmake --build "$B/native" --target qv_tender qv_prices qv_ui >/dev/null
ccache g++ "${DRAPEAUX[@]}" benchmarks/tender/correspondance_bench.cpp "${LIBS[@]/#/$B/native/src/}" \
  -o "$SORTIE/correspondance_bench"
"$SORTIE/correspondance_bench"

echo "== WebAssembly"
export NODE_PATH=/usr/share/nodejs EM_COMPILER_WRAPPER=ccache
cmake --build "$B/wasm" --target qv_tender qv_prices qv_ui >/dev/null
em++ "${DRAPEAUX[@]}" -fwasm-exceptions -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 \
  benchmarks/tender/correspondance_bench.cpp "${LIBS[@]/#/$B/wasm/src/}" -o "$SORTIE/correspondance_bench.cjs"
node --no-experimental-fetch "$SORTIE/correspondance_bench.cjs"

echo "== page (Chromium headless)"
node benchmarks/tender/page.mjs "$@"
