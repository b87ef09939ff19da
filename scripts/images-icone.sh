#!/usr/bin/env bash
# Pictures of the tray icon with each status dot (green, red, grey), read from the icon the program
# publishes on the session bus, as a panel gets it: icone-pret.png, icone-refuse.png,
# icone-non-connecte.png (the icon's own size) and icone-pastilles.png (the three, enlarged).
# Runs the built program under the end-to-end harness, so as root (see tests/e2e/README.md).
# Usage: scripts/images-icone.sh [folder]   (default: docs/images/)
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
source "$racine/scripts/commun.sh"
dossier=$(realpath -m "${1:-$racine/docs/images}")
exiger_root "The end-to-end harness"
trouver_programme

cd "$racine"
export TELEPHONE_BUREAU="$programme" TELEPHONE_IMAGES_ICONE="$dossier"
en_espace_prive /usr/bin/python3 -m pytest -q -s tests/e2e/images_icone.py
