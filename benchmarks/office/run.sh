#!/usr/bin/env bash
# Benchmark of the office writers: a 10,000-row workbook natively and in
# WebAssembly (node) beside libxlsxwriter writing the same cells, and the
# Word client quote of 2,000 lines beside python-docx writing the same
# table. Prints the times (best of several runs, ms) and the ratios.
# Targets: natively at least as fast as libxlsxwriter; in WebAssembly at
# least half its speed; the Word quote at least 20 times faster than
# python-docx. Uses the libraries of the build folder (QV_BUILD, default
# build/).
#   bash benchmarks/office/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${QV_BUILD:-build}
SORTIE=$B/bench-office
mkdir -p "$SORTIE"
DRAPEAUX=(-std=c++20 -O2 -ffp-contract=off -Isrc)
LIBS=(office needs prices saving print company model)

cmake --build "$B/native" --target qv_office >/dev/null
ccache g++ "${DRAPEAUX[@]}" benchmarks/office/classeur_bench.cpp \
  $(for l in "${LIBS[@]}"; do echo "$B/native/src/$l/libqv_$l.a"; done) -o "$SORTIE/classeur_bench"
export NODE_PATH=/usr/share/nodejs EM_COMPILER_WRAPPER=ccache
cmake --build "$B/wasm" --target qv_office >/dev/null
em++ "${DRAPEAUX[@]}" -O3 -fwasm-exceptions -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 benchmarks/office/classeur_bench.cpp \
  $(for l in "${LIBS[@]}"; do echo "$B/wasm/src/$l/libqv_$l.a"; done) -o "$SORTIE/classeur_bench.cjs"
gcc -O2 benchmarks/office/xlsxwriter_bench.c -lxlsxwriter -o "$SORTIE/xlsxwriter_bench"

natif=$("$SORTIE/classeur_bench")
wasm=$(node --no-experimental-fetch "$SORTIE/classeur_bench.cjs")
lxw=$("$SORTIE/xlsxwriter_bench" "$SORTIE/lxw.xlsx")
pydocx=$(/usr/bin/python3 benchmarks/office/python_docx_bench.py)
val() { echo "$1" | awk -v k="$2" '$1 == k { print $2 }'; }

echo "== classeur de 10 000 lignes (ms, meilleur de 7)"
echo "natif                 $(val "$natif" feuille_10000)"
echo "WebAssembly (node)    $(val "$wasm" feuille_10000)"
echo "libxlsxwriter         $lxw"
echo "classeur du devis de 10 000 lignes : natif $(val "$natif" classeur_devis_10000), WebAssembly $(val "$wasm" classeur_devis_10000)"
echo "== devis Word de 2 000 lignes (ms)"
echo "natif                 $(val "$natif" word_devis_2000)"
echo "WebAssembly (node)    $(val "$wasm" word_devis_2000)"
echo "python-docx           $pydocx"
echo "== rapports (au-dessus de 1 : plus rapide que la référence)"
awk -v n="$(val "$natif" feuille_10000)" -v w="$(val "$wasm" feuille_10000)" -v l="$lxw" \
    -v d="$(val "$natif" word_devis_2000)" -v dw="$(val "$wasm" word_devis_2000)" -v p="$pydocx" 'BEGIN {
  printf "classeur natif / libxlsxwriter        %.2f  (objectif >= 1)\n", l / n
  printf "classeur WebAssembly / libxlsxwriter  %.2f  (objectif >= 0.5)\n", l / w
  printf "Word natif / python-docx              %.1f  (objectif >= 20)\n", p / d
  printf "Word WebAssembly / python-docx        %.1f\n", p / dw
}'
