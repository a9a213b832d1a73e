#!/usr/bin/env bash
# Installs what the build, the product and the tests need: Debian packages
# and the npm packages of the lock file. Safe to run again: it installs
# only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

PAQUETS=(
  build-essential cmake ninja-build pkg-config ccache git curl
  googletest libgtest-dev
  emscripten binaryen llvm
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libsodium-dev libsqlite3-dev sqlite3 libcpp-httplib-dev libssl-dev nlohmann-json3-dev nginx-light wrk
  libcurl4-openssl-dev libbrotli-dev libzstd-dev brotli minisign
  unicode-data
  chromium xvfb xauth x11-utils xdotool iproute2
  poppler-utils python3 python3-openpyxl python3-docx python3-numpy
  libreoffice-calc libreoffice-writer unzip libxlsxwriter-dev
  imagemagick
  fonts-noto-color-emoji
  # Glyphs of the page that DejaVu lacks ("＋" U+FF0B, "⧉" U+29C9), and the
  # Arial of the office files as a font of the same metrics (Liberation).
  fonts-droid-fallback fonts-symbola fonts-liberation2 fonts-liberation
)

etape() { echo "== installation : $*"; }
echec() { echo "ÉCHEC de l'installation : $*" >&2; exit 1; }

manquants=()
for p in "${PAQUETS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || manquants+=("$p")
done
# node and npm may come from another source than Debian's packages.
command -v node >/dev/null 2>&1 || manquants+=(nodejs)
command -v npm >/dev/null 2>&1 || manquants+=(npm)
if [ ${#manquants[@]} -gt 0 ]; then
  [ "$(id -u)" = 0 ] || echec "paquets manquants (${manquants[*]}) : relancez en root"
  etape "paquets Debian : ${manquants[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q || echec "apt-get update"
  apt-get install -y -q --no-install-recommends "${manquants[@]}" || echec "apt-get install ${manquants[*]}"
fi

# npm packages, exactly as the lock file pins them.
if [ ! -f node_modules/.package-lock.json ] || ! cmp -s package-lock.json node_modules/.quilvor-lock; then
  etape "paquets npm (package-lock.json)"
  npm ci --no-audit --no-fund --loglevel=error || echec "npm ci"
  cp package-lock.json node_modules/.quilvor-lock
fi
echo "== installation : à jour"
