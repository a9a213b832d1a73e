#!/usr/bin/env bash
# The page's JSON writer on a 5,000-line quote and on a text of escapes,
# beside node's JSON.stringify: natively and in WebAssembly under node.
# Prints milliseconds (best and median of 31).
#   bash benchmarks/json/ecriture.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source benchmarks/json/construire.sh
construire_banc ecriture_bench
node benchmarks/json/ecriture.mjs "$SORTIE"
