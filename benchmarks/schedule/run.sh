#!/usr/bin/env bash
# Benchmark of the works schedule: a 600-line quote, and the same with a
# line of quantity 1e9, computed, drawn and built as a Word file,
# natively and in WebAssembly under node. Prints figures. Uses the
# libraries of the build folder (QV_BUILD, default build/).
#   bash benchmarks/schedule/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source benchmarks/support/banc.sh

echo "== natif"
banc_natif planning_bench
echo "== WebAssembly"
banc_wasm planning_bench
