#!/usr/bin/env bash
# Prints the build's figures: the WebAssembly module raw and brotli, the
# application script, and the whole page folder.
set -euo pipefail
cd "$(dirname "$0")/.."
DIST=${QV_DIST:-dist}
[ -f "$DIST/app.wasm" ] || { echo "dist/ absent : lancez d'abord tools/build.sh" >&2; exit 1; }
taille() { stat -c %s "$1"; }
br() { brotli -c -q 11 "$1" | wc -c; }
printf '%-28s %12s %12s\n' fichier octets brotli
for f in app.wasm app.js index.html; do
  printf '%-28s %12d %12d\n' "$f" "$(taille "$DIST/$f")" "$(br "$DIST/$f")"
done
total=0; totalbr=0
for f in "$DIST"/*; do case $f in *.br|*.gz) continue ;; esac; total=$((total + $(taille "$f"))); totalbr=$((totalbr + $(br "$f"))); done
printf '%-28s %12d %12d\n' "dist/ (tout)" "$total" "$totalbr"
