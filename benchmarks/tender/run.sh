#!/usr/bin/env bash
# Benchmark of the tender matching: a 2,000-line tender matched against the
# default catalogue and its report drawn, natively and in WebAssembly under
# node. Prints figures. Uses the libraries of the build folder (QV_BUILD,
# default build/; tools/build.sh configures it).
#   bash benchmarks/tender/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source benchmarks/support/banc.sh

echo "== natif"
banc_natif correspondance_bench
echo "== WebAssembly"
banc_wasm correspondance_bench

echo "== page (Chromium headless)"
node benchmarks/tender/page.mjs "$@"
