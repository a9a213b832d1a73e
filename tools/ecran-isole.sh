#!/usr/bin/env bash
# Runs a command on an X screen and a loopback network of its own, so that
# several desktop-shell test files run side by side: each program then has
# the profile's fixed service port and its own pointer and keyboard focus.
#   tools/ecran-isole.sh <command...>     (root: private namespaces)
# The X socket folder is private to the run too, so every run can be display
# :1 without a lock file shared with the machine's other X servers.
set -euo pipefail

if [ "${QV_ECRAN_ISOLE:-}" != dedans ]; then
  exec unshare --mount --net --propagation private env QV_ECRAN_ISOLE=dedans bash "$0" "$@"
fi
ip link set lo up
# A default route, so that the network counts as present (the web view's
# online state follows the system's network monitor); it leads nowhere but
# back to this loopback.
ip route add default dev lo
# On a machine where no X server ever ran, the socket folder is not there
# yet: made as X makes it (anyone may add a socket, none remove another's).
install -d -m 1777 /tmp/.X11-unix
mount -t tmpfs tmpfs /tmp/.X11-unix
chmod 1777 /tmp/.X11-unix
# Xvfb compiles its keymap into /var/lib/xkb/server-<display>.xkm and removes
# it once read; every run here is display :1, so side-by-side runs would
# share that file and one could remove it under another ("Failed to compile
# keymap"). Each run gets that folder to itself.
if [ -d /var/lib/xkb ]; then mount -t tmpfs tmpfs /var/lib/xkb; fi

dossier=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$dossier"' EXIT
mkfifo "$dossier/pret"
# -displayfd: Xvfb writes the display's number once it accepts connections.
Xvfb :1 -nolock -nolisten tcp -screen 0 1920x1080x24 -displayfd 5 5>"$dossier/pret" 2>"$dossier/xvfb.log" &
xvfb=$!
numero=
read -r numero <"$dossier/pret" || true
[ -n "$numero" ] || { cat "$dossier/xvfb.log" >&2; echo "Xvfb n'a pas démarré" >&2; exit 1; }
export DISPLAY=":$numero"
# No shader cache in the programs' temporary homes: a web process still
# ending would write there while a test removes the folder.
export MESA_SHADER_CACHE_DISABLE=true
unset XAUTHORITY
"$@"
