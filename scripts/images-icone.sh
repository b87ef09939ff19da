#!/usr/bin/env bash
# Pictures of the tray icon with each status dot (green, red, grey), read from the icon the program
# publishes on the session bus, as a panel gets it: icone-pret.png, icone-refuse.png,
# icone-non-connecte.png (the icon's own size) and icone-pastilles.png (the three, enlarged).
# Runs the built program under the end-to-end harness, so as root (see tests/e2e/README.md).
# Usage: scripts/images-icone.sh [folder]   (default: docs/images/)
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
dossier=$(realpath -m "${1:-$racine/docs/images}")

if [ "$(id -u)" -ne 0 ]; then
  echo "The end-to-end harness runs as root (private namespaces, mounts)." >&2
  exit 2
fi
source "$racine/scripts/programme.sh"

cd "$racine"
export TELEPHONE_BUREAU="$programme" TELEPHONE_IMAGES_ICONE="$dossier" PYTHONDONTWRITEBYTECODE=1
exec unshare --mount --net --fork /usr/bin/python3 -m pytest -q -s tests/e2e/images_icone.py
