#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
# C++ unit tests (CTest), JavaScript tests (node's test runner), browser
# tests (playwright-core + Debian's Chromium) and desktop-shell tests under
# xvfb-run, then the desktop update's acceptance on release builds (as root).
# Exits non-zero on the first failing stage.
set -euo pipefail
cd "$(dirname "$0")/.."

echec() { echo "ÉCHEC des tests : $*" >&2; exit 1; }
etape() { echo; echo "== tests : $* (à ${SECONDS} s)"; }

bash tools/install-deps.sh || echec "installation"
bash tools/build.sh all || echec "construction"

etape "C++ (CTest)"
ctest --test-dir "${QV_BUILD:-build}/native" --output-on-failure -j "$(nproc)" || echec "tests C++"

# lancer_node <libellé> <dossier> <fichiers en parallèle> [préfixe...]
lancer_node() {
  local libelle=$1 dossier=$2 paralleles=$3; shift 3
  [ -d "$dossier" ] || return 0
  mapfile -t fichiers < <(find "$dossier" -name '*.test.mjs' | sort)
  [ ${#fichiers[@]} -gt 0 ] || return 0
  etape "$libelle"
  local journal
  journal=$(mktemp)
  if ! "$@" node --test --test-concurrency="$paralleles" "${fichiers[@]}" 2>&1 | tee "$journal"; then
    resumer_echecs "$journal"
    rm -f "$journal"
    echec "$libelle"
  fi
  rm -f "$journal"
}

# After a failing stage, each failing test again with its error, at the end
# of the output where a truncated log still shows it.
resumer_echecs() {
  echo
  echo "== échecs :"
  awk '/^(# )?Subtest:/ { sub(/^ *(# )?Subtest: /, ""); nom = $0 }
       /^ *not ok / { garde = 1; print "ÉCHEC : " $0; next }
       garde && /^ *\.\.\.$/ { garde = 0; next }
       garde && /^ +(error|location|failureType|expected|actual|operator|message):/ { print "   " $0; texte = /: \|-$/; next }
       garde && texte && /^ +[a-z]+:/ { texte = 0 }
       garde && texte { print "   " $0; next }
       garde && /^ +[A-Za-z].*\(.*:[0-9]+:[0-9]+\)$/ && !/\(node:/ { print "   " $0 }' "$1" | head -c 20000
}

# The desktop shell's files: the program speaks to its profile's fixed port
# and is driven through one X display, so as root each file gets a screen and
# a loopback network of its own (tools/ecran-isole.sh) and several run side
# by side; elsewhere they run one after the other on one display.
lancer_coquille() {
  local dossier=tests/shell
  mapfile -t fichiers < <(find "$dossier" -name '*.test.mjs' | sort)
  [ ${#fichiers[@]} -gt 0 ] || return 0
  if ! { [ "$(id -u)" = 0 ] && command -v ip >/dev/null && unshare --mount --net --propagation private true 2>/dev/null; }; then
    lancer_node "coquille de bureau (xvfb-run)" "$dossier" 1 xvfb-run -a -s "-screen 0 1920x1080x24"
    return
  fi
  etape "coquille de bureau (Xvfb, $NAVIGATEURS fichiers à la fois, chacun son écran et son réseau)"
  local journaux
  journaux=$(mktemp -d)
  printf '%s\n' "${fichiers[@]}" | xargs -P "$NAVIGATEURS" -I{} bash -c '
    j="$1/$(basename "$2").tap"
    if bash tools/ecran-isole.sh node --test --test-concurrency=1 "$2" >"$j" 2>&1; then : >"$j.ok"; fi
  ' _ "$journaux" {} || true
  local echecs=()
  for f in "${fichiers[@]}"; do
    local j="$journaux/$(basename "$f").tap"
    echo "# fichier : $f"
    cat "$j"
    [ -f "$j.ok" ] || echecs+=("$j")
  done
  if [ ${#echecs[@]} -gt 0 ]; then
    for j in "${echecs[@]}"; do resumer_echecs "$j"; done
    rm -rf "$journaux"
    echec "coquille de bureau"
  fi
  rm -rf "$journaux"
}

# Browser and JavaScript test files each start their own services on free
# ports (and their own Chromium), so several run side by side.
NAVIGATEURS=${QV_NAVIGATEURS:-$(( $(nproc) / 2 > 4 ? 4 : ($(nproc) / 2 < 1 ? 1 : $(nproc) / 2) ))}
lancer_node "JavaScript (node --test, $NAVIGATEURS fichiers à la fois)" tests/js "$NAVIGATEURS"
lancer_node "navigateur (Chromium headless, $NAVIGATEURS fichiers à la fois)" tests/browser "$NAVIGATEURS"
lancer_coquille

# The desktop update as a user meets it, on release builds: it needs root and
# private namespaces (its certificate store is private to the run).
if [ "$(id -u)" = 0 ] && unshare --mount --net --propagation private true 2>/dev/null; then
  etape "mise à jour de bureau (acceptation, versions N et N+1)"
  bash tests/acceptance/mise-a-jour.sh || echec "acceptation de la mise à jour"
else
  etape "mise à jour de bureau (acceptation) : non lancée, il faut root et des espaces de noms privés (unshare)"
fi

echo
echo "== tests : tout est passé en ${SECONDS} s"
