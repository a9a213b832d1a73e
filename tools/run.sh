#!/usr/bin/env bash
# Installs what is missing, builds everything and starts QUILVOR on its
# embedded defaults: the local company service (SQLite) on loopback and the
# desktop window. Without a display, only the service starts and the address
# of the page is printed. QV_BUILD and QV_DIST name the build and page
# folders as they do for tools/build.sh (defaults build/ and dist/).
set -euo pipefail
cd "$(dirname "$0")/.."

echec() { echo "ÉCHEC du lancement : $*" >&2; exit 1; }

bash tools/install-deps.sh || echec "installation"
bash tools/build.sh all || echec "construction"

PORT=$(node -e "process.stdout.write(String(require('./deploy/local.json').service.port))")
B=${QV_BUILD:-build}
D=${QV_DIST:-dist}
SERVICE=$B/native/service/quilvor-service
COQUILLE=$B/native/desktop/quilvor
[ -x "$SERVICE" ] || echec "service local absent ($SERVICE)"

# The service's data stay in its own default folder, outside every folder
# the desktop page may reach (service/README.md).
"$SERVICE" --port "$PORT" --dist "$D" &
PID_SERVICE=$!
trap 'kill $PID_SERVICE 2>/dev/null || true; wait $PID_SERVICE 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  curl -fsS "http://127.0.0.1:$PORT/api/sante" >/dev/null 2>&1 && break
  kill -0 $PID_SERVICE 2>/dev/null || echec "le service local s'est arrêté au démarrage"
  sleep 0.1
done

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$COQUILLE" ]; then
  echo "QUILVOR : service local sur http://127.0.0.1:$PORT/ — ouverture de la fenêtre"
  "$COQUILLE"
else
  echo "QUILVOR : pas d'affichage graphique, seul le service local est démarré."
  echo "Ouvrez la page dans un navigateur : http://127.0.0.1:$PORT/"
  echo "(Ctrl+C pour arrêter)"
  wait $PID_SERVICE
fi
