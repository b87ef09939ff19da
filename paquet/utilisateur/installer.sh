#!/bin/sh
# Installs this release for the current user only, under the XDG data folder (no root needed):
#   $XDG_DATA_HOME/telephone-bureau/versions/<version>/   the program, icons, metadata
#   $XDG_DATA_HOME/telephone-bureau/courante              link to the version in use
#   $XDG_DATA_HOME/applications/<id>.desktop              with the tel: and callto: handlers
#   $XDG_DATA_HOME/icons/hicolor/..., $XDG_DATA_HOME/metainfo/...
# The switch to a new version is one rename of the link, so a half-installed version is never
# the one in use. Run it from the unpacked archive: ./installer.sh
# A running phone updates itself the same way: it unpacks the next release beside this one and,
# once that has started, runs the release's own installer.sh from its version folder.
set -eu
source=$(cd "$(dirname "$0")" && pwd)
donnees=${XDG_DATA_HOME:-$HOME/.local/share}
# shellcheck source=paquet/utilisateur/disposition.sh # the layout's names, beside this script
. "$source/disposition.sh"
# shellcheck source=/dev/null # written by the release, beside this script
. "$source/$fichier_version"   # identifiant=, version=
: "${identifiant:?missing from $source/$fichier_version}" "${version:?missing from $source/$fichier_version}"
racine=$donnees/$dossier_racine
cible=$racine/$dossier_versions/$version
programme=$racine/$lien_courante/$chemin_programme

[ -x "$source/$chemin_programme" ] || { echo "not an unpacked release: $source" >&2; exit 2; }
mkdir -p "$racine/$dossier_versions"
# The tel: and callto: handlers are claimed at the first installation only: the user's choice of
# another program survives updates.
premiere=oui
[ -e "$racine/$lien_courante" ] && premiere=non
if [ ! -d "$cible" ]; then
  temporaire=$(mktemp -d "$racine/$dossier_versions/.$version.XXXXXX")
  trap 'rm -rf "$temporaire"' EXIT
  cp -R "$source/." "$temporaire/"
  chmod 755 "$temporaire"
  mv "$temporaire" "$cible"
  trap - EXIT
fi
ln -sfn "$dossier_versions/$version" "$racine/.$lien_courante.nouvelle"
mv -T "$racine/.$lien_courante.nouvelle" "$racine/$lien_courante"

# Desktop integration: copies whose program is the link above, so they outlive any version.
echappe=$(printf '%s' "$programme" | sed 's/[\\"`$]/\\\\&/g')
mkdir -p "$donnees/applications" "$donnees/metainfo"
sed "s|^Exec=telephone-bureau|Exec=\"$echappe\"|" \
  "$cible/share/applications/$identifiant.desktop" >"$donnees/applications/.$identifiant.desktop"
mv "$donnees/applications/.$identifiant.desktop" "$donnees/applications/$identifiant.desktop"
cp "$cible/share/metainfo/$identifiant.metainfo.xml" "$donnees/metainfo/"
(cd "$cible/share" && find icons -type f) | while read -r icone; do
  mkdir -p "$donnees/$(dirname "$icone")"
  cp "$cible/share/$icone" "$donnees/$icone"
done
if command -v update-desktop-database >/dev/null; then
  update-desktop-database -q "$donnees/applications" || true
fi
if [ "$premiere" = oui ] && command -v xdg-mime >/dev/null; then
  xdg-mime default "$identifiant.desktop" x-scheme-handler/tel x-scheme-handler/callto || true
fi

# Older versions go; the one in use stays, whatever its name.
for ancienne in "$racine/$dossier_versions"/*; do
  [ "$ancienne" = "$cible" ] || rm -rf "$ancienne"
done
echo "installed $version in $racine (program: $programme)"
