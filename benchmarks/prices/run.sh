#!/usr/bin/env bash
# Start-up cost of the default prices (parse, additions, conversion, merges),
# natively, in WebAssembly under node and in headless Chromium. Prints
# figures. Uses the build folder QV_BUILD (default build/; tools/build.sh
# configures it).
#   bash benchmarks/prices/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source benchmarks/support/banc.sh

echo "== natif"
banc_natif demarrage_bench
echo "== WebAssembly (node)"
banc_wasm demarrage_bench
echo "== WebAssembly (Chromium headless)"
node benchmarks/prices/chromium.mjs "$B/wasm/benchmarks"
