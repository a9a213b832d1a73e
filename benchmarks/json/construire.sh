# Sourced by the JSON benchmarks, from the repository's root: sets B (the
# build folder, QV_BUILD or build) and SORTIE (where their texts go), and
# gives construire_banc <target>, which builds that benchmark natively and,
# when the WebAssembly build exists, for node (benchmarks/CMakeLists.txt).
source benchmarks/support/banc.sh
SORTIE=$B/bench-json
mkdir -p "$SORTIE"
construire_banc() {
  banc_construire native "$1"
  if [ -d "$B/wasm" ]; then banc_construire wasm "$1"; fi
}
