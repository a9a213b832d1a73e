# Sourced by the JSON benchmarks, from the repository's root: sets B (the
# build folder, QV_BUILD or build) and SORTIE (where the benchmarks go), and
# gives construire_banc, which builds benchmarks/json/<nom>.cpp against the
# model library, natively into $SORTIE/<nom> and, when the WebAssembly build
# exists, for node into $SORTIE/<nom>.cjs (further arguments go to em++).
B=${QV_BUILD:-build}
SORTIE=$B/bench-json
mkdir -p "$SORTIE"
construire_banc() {
  local nom=$1
  shift
  local drapeaux=(-std=c++20 -O2 -ffp-contract=off -Isrc)
  cmake --build "$B/native" --target qv_model >/dev/null
  ccache g++ "${drapeaux[@]}" "benchmarks/json/$nom.cpp" "$B/native/src/model/libqv_model.a" -o "$SORTIE/$nom"
  if [ -d "$B/wasm" ]; then
    NODE_PATH=/usr/share/nodejs EM_COMPILER_WRAPPER=ccache cmake --build "$B/wasm" --target qv_model >/dev/null
    NODE_PATH=/usr/share/nodejs EM_COMPILER_WRAPPER=ccache em++ "${drapeaux[@]}" "$@" -fwasm-exceptions \
      -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1 \
      "benchmarks/json/$nom.cpp" "$B/wasm/src/model/libqv_model.a" -o "$SORTIE/$nom.cjs"
  fi
}
