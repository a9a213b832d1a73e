#!/usr/bin/env bash
# Benchmark of the quote model: load, total and serialise a quote of 5,000
# lines in 200 lots, natively and in WebAssembly under node. Prints figures.
# Uses the model library of the build folder (QV_BUILD, default build/;
# tools/build.sh configures it).
#   bash benchmarks/model/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source benchmarks/support/banc.sh

echo "== natif"
banc_natif devis_bench
echo "== WebAssembly"
banc_wasm devis_bench
