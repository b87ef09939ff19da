#!/usr/bin/env bash
# Builds and signs a release, ready to copy onto the update server:
#   scripts/publier.sh VERSION MINISIGN_SECRET_KEY REPOSITORY_KEY SERVER OUTPUT [CMAKE_ARGUMENTS...]
# VERSION        semantic version of the release (major.minor.patch)
# MINISIGN_SECRET_KEY  the Minisign secret key that signs update packages; the program is built
#                to trust its public half (an encrypted key asks for its password)
# REPOSITORY_KEY an OpenPGP secret key (armoured or binary file) that signs the apt repository
# SERVER         the update server, https://host: the manifest is SERVER/bureau/latest.json and
#                the apt repository SERVER/apt
# OUTPUT         a folder laid out as the server serves it; a repository already there keeps the
#                packages of earlier releases
# Writes, under OUTPUT:
#   bureau/latest.json                                  the manifest, for this platform
#   bureau/VERSION/telephone-bureau-VERSION-PLATFORM.tar.gz  the per-user archive + .minisig, which
#                                                       is also the update package of per-user
#                                                       installations
#   bureau/VERSION/telephone-bureau_VERSION_ARCH.deb    the Debian 12 package + .minisig
#   bureau/VERSION/trixie/telephone-bureau_VERSION_ARCH.deb  the Debian 13 package + .minisig
#   apt/                                                the signed apt repository: suites
#                                                       "bookworm" and "trixie" (component main),
#                                                       and "stable" (bookworm's) for earlier
#                                                       releases' installations
#                                                       ("stable"), each Release valid 30 days
#                                                       ($VALIDITE_DEPOT): re-sign them before with
#                                                       scripts/signer-depot.sh
#   apt/telephone-bureau.gpg                            its public keyring
# The build lives in $CONSTRUCTION (default build-publication), the Debian 13 one beside it
# ($CONSTRUCTION-debian13) from the root $RACINE_DEBIAN13 (default build-debian13/racine, made
# when absent); ccache is used when present. Runs as root on Debian 12.
set -euo pipefail
if [ $# -lt 5 ]; then
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
fi
version=$1 cle_minisign=$2 cle_depot=$3 serveur=${4%/} sortie=$5
shift 5
racine=$(cd "$(dirname "$0")/.." && pwd)
source "$racine/scripts/commun.sh"
construction=${CONSTRUCTION:-$racine/build-publication}
construction13=$construction-debian13
racine13=${RACINE_DEBIAN13:-$racine/build-debian13/racine}

if ! [[ $version =~ ^(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)$ ]]; then
  echo "not a version (major.minor.patch): $version" >&2; exit 2
fi
[[ $serveur =~ ^https://[^/[:space:]]+$ ]] || { echo "not an https server: $serveur" >&2; exit 2; }
[ -f "$cle_minisign" ] || { echo "no Minisign secret key: $cle_minisign" >&2; exit 2; }
[ -f "$cle_depot" ] || { echo "no repository key: $cle_depot" >&2; exit 2; }
[ "$(. /etc/os-release && echo "$VERSION_CODENAME")" = bookworm ] ||
  { echo "the release command runs on Debian 12, which it builds the Debian 12 package on" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "the release command runs as root (the Debian 13 root)" >&2; exit 2; }
for outil in minisign gpg apt-ftparchive cpack dpkg-deb debootstrap; do
  command -v "$outil" >/dev/null || { echo "missing tool: $outil (scripts/dependances.sh)" >&2; exit 2; }
done
mkdir -p "$sortie"
sortie=$(cd "$sortie" && pwd)
travail=$(mktemp -d)
trap 'gpgconf --homedir "$travail/gnupg" --kill all 2>/dev/null || true; rm -rf "$travail"' EXIT

# The repository key in a keyring of its own: the user's keyring is neither read nor changed.
importer_cle_depot "$cle_depot" "$travail"
mkdir -p "$sortie/apt"
gpg --batch --yes --export "$empreinte" >"$sortie/apt/telephone-bureau.gpg"

# The public half of the Minisign key, which the program is built to trust.
minisign -R -s "$cle_minisign" -p "$travail/cle.pub" >/dev/null
cle_publique=$(base64 -w0 "$travail/cle.pub")

# The Debian 12 package and the per-user archive are built here, the Debian 13 package in the
# Debian 13 root of the test command (scripts/debian13/): each links its own release's libraries
# and its sources file names its own suite.
arguments_cmake=(-DTELEPHONE_VERSION="$version" -DTELEPHONE_MAJ_SERVEUR="$serveur"
  -DTELEPHONE_MAJ_CLE_PUBLIQUE="$cle_publique"
  -DTELEPHONE_DEPOT_APT="$serveur/apt" -DTELEPHONE_DEPOT_CLE="$sortie/apt/telephone-bureau.gpg"
  "$@")
echo "== building $version for Debian 12"
"$racine/scripts/paquet-deb.sh" "$construction" "${arguments_cmake[@]}"
plateforme=$(sed -n 's/.*plateforme_paquet = "\(.*\)";/\1/p' "$construction/genere/telephone/configuration.h")
identifiant=$(sed -n 's/.*identifiant = "\(.*\)";/\1/p' "$construction/genere/telephone/configuration.h")
publication=$sortie/bureau/$version
mkdir -p "$publication/trixie"

echo "== Debian package"
deb=$(ls "$construction"/telephone-bureau_"$version"_*.deb)
cp "$deb" "$publication/"
deb=$publication/$(basename "$deb")

echo "== building $version for Debian 13"
"$racine/scripts/debian13/racine.sh" "$racine13"
mkdir -p "$construction13"
"$racine/scripts/debian13/dans-racine.sh" "$racine13" "$racine" "$construction13" "$sortie" -- \
  "$racine/scripts/paquet-deb.sh" "$construction13" "${arguments_cmake[@]}"
deb13=$(ls "$construction13"/telephone-bureau_"$version"_*.deb)
cp "$deb13" "$publication/trixie/"
deb13=$publication/trixie/$(basename "$deb13")

echo "== per-user archive"
nom=telephone-bureau-$version-$plateforme
rm -rf "${travail:?}/$nom"
cmake --install "$construction" --prefix "$travail/$nom" --component Unspecified >/dev/null
# The install scripts and the layout they share, beside the version file they read.
# shellcheck source=paquet/utilisateur/disposition.sh
. "$racine/paquet/utilisateur/disposition.sh"
install -m 755 "$racine/paquet/utilisateur/$script_installation" \
  "$racine/paquet/utilisateur/$script_desinstallation" "$travail/$nom/"
install -m 644 "$racine/paquet/utilisateur/disposition.sh" "$travail/$nom/"
printf "identifiant='%s'\nversion='%s'\n" "$identifiant" "$version" >"$travail/$nom/$fichier_version"
tar -C "$travail" --owner=0 --group=0 --numeric-owner -czf "$publication/$nom.tar.gz" "$nom"

echo "== signatures"
for fichier in "$publication/$nom.tar.gz" "$deb" "$deb13"; do
  "$racine/scripts/signer-paquet.sh" "$cle_minisign" "$fichier" "$version" "$plateforme" >/dev/null
  minisign -V -p "$travail/cle.pub" -m "$fichier" -q
done

echo "== manifest"
python3 - "$sortie/bureau/latest.json" "$version" "$plateforme" "$serveur/bureau/$version/$nom.tar.gz" \
  "$publication/$nom.tar.gz.minisig" <<'PY'
import datetime, json, os, sys
chemin, version, plateforme, adresse, signature = sys.argv[1:]
manifeste = {"version": version, "notes": "",
             "pub_date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
             "platforms": {plateforme: {"url": adresse, "signature": open(signature).read()}}}
with open(chemin + ".nouveau", "w") as f:
    json.dump(manifeste, f, ensure_ascii=False, indent=2)
    f.write("\n")
os.replace(chemin + ".nouveau", chemin)
PY

echo "== apt repository"
# One suite per Debian release, named by its codename, each with its own pool (the packages have
# the same names); "stable" is what installations of releases before these suites ask for.
depot=$sortie/apt
architecture=$(dpkg-deb -f "$deb" Architecture)
mkdir -p "$depot/pool/main" "$depot/pool/trixie/main"
cp "$deb" "$depot/pool/main/"
cp "$deb13" "$depot/pool/trixie/main/"
indexer() {
  local suite=$1 pool=$2
  mkdir -p "$depot/dists/$suite/main/binary-$architecture"
  (cd "$depot" &&
    apt-ftparchive packages "$pool" >"dists/$suite/main/binary-$architecture/Packages" &&
    gzip -9nkf "dists/$suite/main/binary-$architecture/Packages")
}
indexer bookworm pool/main
indexer stable pool/main
indexer trixie pool/trixie/main
# Each suite's Release, with its Valid-Until (30 days, or $VALIDITE_DEPOT days):
# scripts/signer-depot.sh re-signs them alone, with no build, before that date.
"$racine/scripts/signer-depot.sh" "$cle_depot" "$depot" "${VALIDITE_DEPOT:-30}" >/dev/null

echo "released $version for $plateforme in $sortie"
