#!/usr/bin/env bash
# Acceptance of the desktop program's update, as a new user meets it, on
# real release builds (never the test build):
#   release N and N+1 built by tools/publier-version.sh with a key made here,
#   N installed into a temporary HOME by its installer, started from its
#   desktop entry, signed in, a quote opened and saved, closed; N+1
#   published; N started again, the offered update accepted: N+1 installed,
#   started, still signed in, the local data still there.
#
# The release build trusts only the system's certificate store, and its feed
# must be https. So the run happens in a private mount and network namespace:
# there, and only there, the system bundle is covered by a copy that also
# holds a test authority, whose certificate the local HTTPS front presents;
# certificate verification stays on and the machine's store is never
# changed. The private network also gives the local service its profile's
# port (8741) without meeting another program.
#
# usage (root; after tools/build.sh all): bash tests/acceptance/mise-a-jour.sh
# Screenshots: tests/out/acceptance/. Each step prints its result.
set -euo pipefail
cd "$(dirname "$0")/../.."
RACINE=$PWD

echec() { echo "ÉCHEC de l'acceptation : $*" >&2; exit 1; }
etape() { echo "== $*"; }

[ "$(id -u)" = 0 ] || echec "à lancer en root (espace de noms privé pour le magasin de certificats)"
for c in unshare xvfb-run xdotool import minisign openssl curl node python3; do
  command -v "$c" >/dev/null || echec "$c absent (tools/install-deps.sh)"
done
[ -f "${QV_DIST:-dist}/index.html" ] || echec "page absente : tools/build.sh all"
[ -x "${QV_BUILD:-build}/native/service/quilvor-service" ] || echec "service local absent : tools/build.sh all"
MAGASIN=/etc/ssl/certs/ca-certificates.crt
[ -f "$MAGASIN" ] || echec "$MAGASIN absent"
unshare --mount --net --propagation private true 2>/dev/null \
  || echec "espaces de noms privés refusés ici (unshare --mount --net)"

T=$(mktemp -d /tmp/quilvor-acceptation-XXXXXX)
trap 'rm -rf "$T"' EXIT
# The release builds' folders stay between runs (incremental, compiler cache).
CONSTRUCTION=$(realpath -m "${QV_BUILD:-build}/acceptation")
PORT_FRONT=8743
ADRESSE=https://127.0.0.1:$PORT_FRONT/releases

etape "autorité de test et certificat du serveur HTTPS local"
(
  cd "$T"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Autorite essai QUILVOR" -keyout ac.key -out ac.pem
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout serveur.key -out serveur.csr
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' > ext.cnf
  openssl x509 -req -in serveur.csr -CA ac.pem -CAkey ac.key -CAcreateserial -days 2 -extfile ext.cnf -out serveur.pem
  cat "$MAGASIN" ac.pem > certificats.crt
) >"$T/openssl.log" 2>&1 || { cat "$T/openssl.log"; echec "openssl"; }
EMPREINTE_MAGASIN=$(sha256sum "$MAGASIN" | cut -d' ' -f1)

etape "clé de publication (minisign, sans mot de passe, hors du dépôt)"
minisign -G -W -p "$T/publication.pub" -s "$T/publication.key" >/dev/null

N=$(tr -d '[:space:]' < VERSION)
N1=$(echo "$N" | awk -F. '{ printf "%d.%d.%d", $1, $2, $3 + 1 }')
for v in "$N" "$N1"; do
  etape "version $v construite par tools/publier-version.sh (adresse $ADRESSE)"
  case $v in "$N") sortie=$T/publications ;; *) sortie=$T/suivante ;; esac
  debut=$(date +%s)
  QV_BUILD=$CONSTRUCTION bash tools/publier-version.sh --cle-secrete "$T/publication.key" --adresse "$ADRESSE" \
    --sortie "$sortie" --version "$v" --notes "QUILVOR $v" || echec "publication de $v"
  echo "   en $(( $(date +%s) - debut )) s : $(ls "$sortie" | tr '\n' ' ')"
done

etape "parcours de l'utilisateur (espace de noms privé, Xvfb)"
mkdir -p tests/out/acceptance
export QV_ACCEPTATION=$T QV_CONSTRUCTION=$CONSTRUCTION QV_VERSION_N=$N QV_VERSION_N1=$N1 QV_PORT_FRONT=$PORT_FRONT QV_RACINE=$RACINE
statut=0
unshare --mount --net --propagation private bash -c '
  set -e
  ip link set lo up
  mount --bind "$QV_ACCEPTATION/certificats.crt" /etc/ssl/certs/ca-certificates.crt
  cd "$QV_RACINE"
  xvfb-run -a -s "-screen 0 1920x1080x24" node tests/acceptance/mise-a-jour.mjs
' || statut=$?

etape "magasin de certificats de la machine inchangé"
[ "$(sha256sum "$MAGASIN" | cut -d' ' -f1)" = "$EMPREINTE_MAGASIN" ] || echec "$MAGASIN a changé"
! grep -q ' /etc/ssl/certs' /proc/self/mountinfo || echec "un montage couvre encore /etc/ssl/certs"
echo "   $MAGASIN : même empreinte, aucun montage hors de l'espace privé"
[ $statut = 0 ] || echec "parcours de l'utilisateur (statut $statut)"
echo "== acceptation de la mise à jour $N → $N1 : tout est passé"
