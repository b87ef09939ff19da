#!/usr/bin/env bash
# Writes and signs the apt repository's Release files (dists/SUITE/Release, InRelease, Release.gpg
# for every suite: bookworm, trixie, stable) for the packages already indexed there. Release carries Valid-Until, VALIDITY_DAYS after now: apt
# refuses a Release past that date, so a mirror frozen on an old one (withholding a security
# release) is noticed. The release command runs it; run it alone, with no build, to re-sign the
# same packages before the date passes (every week from cron, say):
#   scripts/signer-depot.sh REPOSITORY_KEY APT_FOLDER [VALIDITY_DAYS]
# REPOSITORY_KEY  the OpenPGP secret key file that signs the repository (imported into a
#                 temporary keyring, never the user's)
# APT_FOLDER      the repository: OUTPUT/apt of the release command
# VALIDITY_DAYS   how long the signed Release holds (default 30)
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
fi
cle_depot=$1 depot=$2 jours=${3:-30}
racine=$(cd "$(dirname "$0")/.." && pwd)
source "$racine/scripts/commun.sh"
[ -f "$cle_depot" ] || { echo "no repository key: $cle_depot" >&2; exit 2; }
[[ $jours =~ ^[1-9][0-9]*$ ]] || { echo "not a number of days: $jours" >&2; exit 2; }
for outil in gpg apt-ftparchive; do
  command -v "$outil" >/dev/null || { echo "missing tool: $outil (scripts/dependances.sh)" >&2; exit 2; }
done
suites=("$depot"/dists/*/)
[ -d "${suites[0]}" ] || { echo "no suite in $depot/dists" >&2; exit 2; }
travail=$(mktemp -d)
trap 'gpgconf --homedir "$travail/gnupg" --kill all 2>/dev/null || true; rm -rf "$travail"' EXIT

importer_cle_depot "$cle_depot" "$travail"

for suite in "${suites[@]}"; do
  suite=${suite%/}
  nom_suite=${suite##*/}
  architectures=
  for dossier in "$suite"/main/binary-*/; do
    [ -d "$dossier" ] || continue
    nom=${dossier%/}
    architectures="$architectures${architectures:+ }${nom##*/binary-}"
  done
  [ -n "$architectures" ] || { echo "no packages indexed in $suite/main" >&2; exit 2; }
  apt-ftparchive -o APT::FTPArchive::Release::Origin=telephone-bureau \
    -o APT::FTPArchive::Release::Label=telephone-bureau \
    -o "APT::FTPArchive::Release::Suite=$nom_suite" \
    -o "APT::FTPArchive::Release::Codename=$nom_suite" -o APT::FTPArchive::Release::Components=main \
    -o "APT::FTPArchive::Release::Architectures=$architectures" \
    -o "APT::FTPArchive::Release::ValidTime=$((jours * 86400))" \
    release "$suite" >"$travail/Release"
  grep -q '^Valid-Until: ' "$travail/Release" ||
    { echo "apt-ftparchive wrote no Valid-Until" >&2; exit 1; }
  gpg --batch --yes --local-user "$empreinte" --clearsign -o "$travail/InRelease" "$travail/Release"
  gpg --batch --yes --local-user "$empreinte" --armor --detach-sign -o "$travail/Release.gpg" \
    "$travail/Release"
  # Each file whole, the signatures last: a client never sees a Release without them for long.
  mv "$travail/Release" "$suite/Release"
  mv "$travail/Release.gpg" "$suite/Release.gpg"
  mv "$travail/InRelease" "$suite/InRelease"
  echo "signed $suite/Release, valid until $(sed -n 's/^Valid-Until: //p' "$suite/Release")"
done
