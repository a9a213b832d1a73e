#!/usr/bin/env bash
# Benchmark of progress billing: the last of 24 situations on a 2,000-line
# quote, computed, drawn as the window's markup and built as a Word file,
# natively and in WebAssembly under node. Prints figures. Uses the
# libraries of the build folder (QV_BUILD, default build/).
#   bash benchmarks/billing/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source benchmarks/support/banc.sh

echo "== natif"
banc_natif situations_bench
echo "== WebAssembly"
banc_wasm situations_bench
