#!/usr/bin/env bash
# Benchmark of the office writers: a 10,000-row workbook natively and in
# WebAssembly (node) beside libxlsxwriter writing the same cells, and the
# Word client quote of 2,000 lines beside python-docx writing the same
# table (its rows written linearly). Prints the times (first run, and best
# of several with the buffers of the first reused, ms), the bytes each
# writes and how (this product stores its zip entries, libxlsxwriter and
# python-docx deflate theirs), and the ratios of the best runs.
# libxlsxwriter writes a file and its temporary files in /dev/shm (memory);
# this product writes into memory. The Word quote holds more than the
# table python-docx writes (heading, totals, conditions).
# Targets: natively at least as fast as libxlsxwriter; in WebAssembly at
# least half its speed; the Word quote at least 20 times faster than
# python-docx. Uses the libraries of the build folder (QV_BUILD, default
# build/).
#   bash benchmarks/office/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source benchmarks/support/banc.sh

natif=$(banc_natif classeur_bench)
wasm=$(banc_wasm classeur_bench)
banc_construire native xlsxwriter_bench
TEMP=$(mktemp -d /dev/shm/qv-bench-lxw.XXXXXX)
trap 'rm -rf "$TEMP"' EXIT
lxw=$("$B/native/benchmarks/xlsxwriter_bench" "$TEMP/lxw.xlsx" "$TEMP")
pydocx=$(/usr/bin/python3 benchmarks/office/python_docx_bench.py)
val() { echo "$1" | awk -v k="$2" '$1 == k { print $2 }'; }
ligne() {  # label, output, name, how the bytes are written
  printf '%-22s %9s %9s %9s  %s\n' "$1" "$(val "$2" "$3_premier")" "$(val "$2" "$3")" "$(val "$2" "$3_octets")" "$4"
}

printf '== classeur de 10 000 lignes\n%-22s %9s %9s %9s\n' "" "1er (ms)" "mieux" "octets"
ligne "natif" "$natif" feuille_10000 "entrées stockées"
ligne "WebAssembly (node)" "$wasm" feuille_10000 "entrées stockées"
ligne "libxlsxwriter" "$lxw" feuille_10000 "entrées compressées (deflate)"
ligne "devis 10 000, natif" "$natif" classeur_devis_10000 "entrées stockées"
ligne "devis 10 000, wasm" "$wasm" classeur_devis_10000 "entrées stockées"
printf '== devis Word de 2 000 lignes\n'
ligne "natif" "$natif" word_devis_2000 "entrées stockées"
ligne "WebAssembly (node)" "$wasm" word_devis_2000 "entrées stockées"
printf '%-22s %9s %9s %9s  %s\n' "python-docx" "" "$(val "$pydocx" word_devis_2000)" \
  "$(val "$pydocx" word_devis_2000_octets)" "entrées compressées (deflate), tableau seul, lignes écrites linéairement"
echo "== rapports des meilleurs essais (au-dessus de 1 : plus rapide que la référence)"
awk -v n="$(val "$natif" feuille_10000)" -v w="$(val "$wasm" feuille_10000)" -v l="$(val "$lxw" feuille_10000)" \
    -v d="$(val "$natif" word_devis_2000)" -v dw="$(val "$wasm" word_devis_2000)" -v p="$(val "$pydocx" word_devis_2000)" \
    -v n1="$(val "$natif" feuille_10000_premier)" -v l1="$(val "$lxw" feuille_10000_premier)" 'BEGIN {
  printf "classeur natif / libxlsxwriter        %.2f  (objectif >= 1)\n", l / n
  printf "  au premier essai de chacun          %.2f\n", l1 / n1
  printf "classeur WebAssembly / libxlsxwriter  %.2f  (objectif >= 0.5)\n", l / w
  printf "Word natif / python-docx              %.1f  (objectif >= 20)\n", p / d
  printf "Word WebAssembly / python-docx        %.1f\n", p / dw
}'
