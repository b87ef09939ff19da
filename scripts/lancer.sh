#!/usr/bin/env bash
# Installs the dependencies, builds the phone and runs it on your display (or under Xvfb when
# there is none). Arguments are handed to the program (for example --minimise or a tel: link).
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
source "$racine/scripts/commun.sh"
"$racine/scripts/dependances.sh"
# The test command's build folder, without the tests (their libraries are the test command's).
cmake --preset lancement -S "$racine" >/dev/null
cmake --build "$racine/build" --target telephone-bureau

if [ "$(id -u)" -eq 0 ]; then
  # Chromium refuses to start its sandbox as root; a desktop user never runs the phone as root.
  echo "Running as root: the web engine's sandbox is disabled (QTWEBENGINE_DISABLE_SANDBOX=1)."
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the phone runs under Xvfb (virtual display :99)."
  exec xvfb-run -n 99 -s "-screen 0 1280x900x24" dbus-run-session -- \
    "$programme_construit" "$@"
fi
exec "$programme_construit" "$@"
