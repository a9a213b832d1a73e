#!/usr/bin/env bash
# Builds a release of the desktop program that its updater can install:
# the Linux installer (one ELF carrying the program, its desktop entry and
# its icons) and the release feed latest.json with the installer's minisign
# signature, made with the secret key given here (never kept in the
# repository). The program built carries the matching public key and the
# feed address <adresse>/latest.json.
#
# usage: tools/publier-version.sh --cle-secrete FICHIER --adresse https://hôte/releases --sortie DOSSIER
#                                 [--version X.Y.Z] [--notes TEXTE] [--profil deploy/xxx.json]
# The page must be built (tools/build.sh page). The key may have no password
# (minisign -G -W); otherwise minisign asks for it.
set -euo pipefail
cd "$(dirname "$0")/.."
RACINE=$PWD
CLE= ADRESSE= SORTIE= VERSION_P= NOTES= PROFIL=deploy/local.json
while [ $# -gt 0 ]; do
  case "$1" in
    --cle-secrete) CLE=$2; shift 2 ;;
    --adresse) ADRESSE=${2%/}; shift 2 ;;
    --sortie) SORTIE=$2; shift 2 ;;
    --version) VERSION_P=$2; shift 2 ;;
    --notes) NOTES=$2; shift 2 ;;
    --profil) PROFIL=$2; shift 2 ;;
    *) echo "option inconnue : $1" >&2; exit 2 ;;
  esac
done
echec() { echo "ÉCHEC de la publication : $*" >&2; exit 1; }
[ -f "$CLE" ] || echec "clé secrète absente (--cle-secrete)"
case "$ADRESSE" in https://*) ;; *) echec "--adresse doit être une adresse https" ;; esac
[ -n "$SORTIE" ] || echec "--sortie manquant"
VERSION_P=${VERSION_P:-$(tr -d '[:space:]' < VERSION)}
[ -f "${QV_DIST:-dist}/index.html" ] || echec "page absente : tools/build.sh page"
command -v minisign >/dev/null || echec "minisign absent (tools/install-deps.sh)"
mkdir -p "$SORTIE"
SORTIE=$(realpath "$SORTIE")
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# The public key of the secret key, as the program holds it (base64 of the file).
minisign -R -s "$CLE" -p "$TMP/cle.pub" >/dev/null
CLE_PUBLIQUE=$(base64 -w0 "$TMP/cle.pub")
node -e '
  const fs = require("fs");
  const p = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
  p.miseAJour = { flux: process.argv[2] + "/latest.json", clePublique: process.argv[3] };
  fs.writeFileSync(process.argv[4], JSON.stringify(p, null, 2) + "\n");
' "$PROFIL" "$ADRESSE" "$CLE_PUBLIQUE" "$TMP/profil.json"
cp "$TMP/profil.json" "$SORTIE/profil-$VERSION_P.json"

B=${QV_BUILD:-build}/publication-$VERSION_P
# The program carries a copy of the page whose configuration names the
# release's version (the screens' footer shows it), not the tree's VERSION.
rm -rf "$B/page" && mkdir -p "$B" && cp -r "${QV_DIST:-dist}" "$B/page"
node -e '
  const fs = require("fs");
  const f = process.argv[1] + "/config.js";
  const t = fs.readFileSync(f, "utf8");
  const n = t.replace(/^(  "version": )"[^"]*",$/m, (_, d) => d + JSON.stringify(process.argv[2]) + ",");
  if (n === t && !t.includes(`"version": ${JSON.stringify(process.argv[2])},`)) { console.error("version absente de config.js"); process.exit(1); }
  fs.writeFileSync(f, n);
' "$B/page" "$VERSION_P" || echec "version de la page"
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/quilvor-ccache}
cmake -S . -B "$B" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
  -DQV_DIST_DIR="$(realpath "$B/page")" -DQV_DEPLOY_PROFILE="$SORTIE/profil-$VERSION_P.json" \
  -DQV_VERSION_PUBLIEE="$VERSION_P" >"$TMP/cmake.log" 2>&1 || { cat "$TMP/cmake.log"; echec "configuration"; }
cmake --build "$B" -j "${QV_JOBS:-$(nproc)}" --target quilvor quilvor-installateur qv_desktop_icones_png >/dev/null \
  || echec "compilation"

NOM=quilvor-$VERSION_P-linux-x86_64
node tools/installateur.mjs "$B/desktop/quilvor-installateur" "$B/desktop/quilvor" \
  desktop/assets/fr.velmark.quilvor.desktop "$B/desktop/icones" "$SORTIE/$NOM" >/dev/null
rm -f "$SORTIE/$NOM.minisig"
minisign -S -s "$CLE" -t "QUILVOR $VERSION_P linux-x86_64" -m "$SORTIE/$NOM" >/dev/null
node -e '
  const fs = require("fs");
  const [sortie, nom, version, adresse, notes] = process.argv.slice(1);
  const signature = fs.readFileSync(`${sortie}/${nom}.minisig`).toString("base64");
  const flux = { version, notes: notes || `QUILVOR ${version}`, pub_date: new Date().toISOString().replace(/\.\d+Z$/, "Z"),
    platforms: { "linux-x86_64": { url: `${adresse}/${nom}`, signature } } };
  fs.writeFileSync(`${sortie}/latest.json`, JSON.stringify(flux, null, 2) + "\n");
' "$SORTIE" "$NOM" "$VERSION_P" "$ADRESSE" "$NOTES"
echo "publié : $SORTIE/$NOM, $SORTIE/latest.json (version $VERSION_P)"
