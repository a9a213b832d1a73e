#!/usr/bin/env bash
# Benchmark of the site needs: needs, totals, cross table, margin analysis
# and the needs box's markup of a 5,000-line quote, natively and in
# WebAssembly under node; then in the page (benchmarks/needs/page.mjs).
# Prints figures. Uses the libraries of the build folder (QV_BUILD, default
# build/; tools/build.sh configures it).
#   bash benchmarks/needs/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source benchmarks/support/banc.sh

echo "== natif"
banc_natif besoins_bench
echo "== WebAssembly"
banc_wasm besoins_bench

if [ -f "${QV_DIST:-dist}/index.html" ]; then
  echo "== dans la page (Chromium)"
  node benchmarks/needs/page.mjs
fi
