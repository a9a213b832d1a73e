#!/usr/bin/env bash
# Both JSON readers on objects of 10^5 and 10^6 keys (with repeated keys),
# beside node's JSON.parse: the page's reader natively and in WebAssembly
# under node, and the service's reader through its identity endpoint (no
# token needed, the case an attacker would pick). Prints seconds.
#   bash benchmarks/json/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source benchmarks/json/construire.sh
construire_banc lecture_bench
cmake --build "$B/native" --target quilvor-service >/dev/null
QV_BUILD=$B node benchmarks/json/run.mjs "$SORTIE"
