#!/bin/sh
# Removes what installer.sh put in the user's XDG data folder. The settings and the log
# ($XDG_CONFIG_HOME and $XDG_STATE_HOME) stay.
set -eu
source=$(cd "$(dirname "$0")" && pwd)
donnees=${XDG_DATA_HOME:-$HOME/.local/share}
# shellcheck source=paquet/utilisateur/disposition.sh # the layout's names, beside this script
. "$source/disposition.sh"
# shellcheck source=/dev/null # written by the release, beside this script
. "$source/$fichier_version"   # identifiant=, version=
: "${identifiant:?missing from $source/$fichier_version}" "${version:?missing from $source/$fichier_version}"
racine=$donnees/$dossier_racine
rm -f "$donnees/applications/$identifiant.desktop" "$donnees/metainfo/$identifiant.metainfo.xml"
find "$donnees/icons/hicolor" -name "$identifiant.*" -type f -delete 2>/dev/null || true
if command -v update-desktop-database >/dev/null && [ -d "$donnees/applications" ]; then
  update-desktop-database -q "$donnees/applications" || true
fi
rm -rf "$racine"
echo "removed $racine"
