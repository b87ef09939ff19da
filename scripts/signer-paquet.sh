#!/usr/bin/env bash
# Signs an update package with Minisign, binding in the signature's trusted comment the version
# and platform the package was built for (the program refuses a package signed otherwise):
#   timestamp:<seconds><TAB>file:<name><TAB>version:<version><TAB>plateforme:<platform>
# Usage: scripts/signer-paquet.sh SECRET_KEY PACKAGE VERSION [PLATFORM]
#   PLATFORM defaults to linux-<machine> (uname -m, lower case), as the build names it.
# Writes PACKAGE.minisig; put its text (or its Base64) in the manifest's "signature". The program
# takes the package only from an address whose last segment is PACKAGE's file name.
# An encrypted key asks for its password on the terminal.
set -euo pipefail
if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  echo "usage: $0 SECRET_KEY PACKAGE VERSION [PLATFORM]" >&2
  exit 2
fi
cle=$1 paquet=$2 version=$3
plateforme=${4:-linux-$(uname -m | tr '[:upper:]' '[:lower:]')}
[ -f "$cle" ] || { echo "no secret key: $cle" >&2; exit 2; }
[ -f "$paquet" ] || { echo "no package: $paquet" >&2; exit 2; }
if ! [[ $version =~ ^v?(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)(-[0-9A-Za-z.-]+)?(\+[0-9A-Za-z.-]+)?$ ]]; then
  echo "not a semantic version (major.minor.patch): $version" >&2
  exit 2
fi
if [[ $plateforme =~ [[:space:]] ]]; then
  echo "a platform name has no spaces: $plateforme" >&2
  exit 2
fi
commentaire=$(printf 'timestamp:%s\tfile:%s\tversion:%s\tplateforme:%s' \
  "$(date +%s)" "$(basename "$paquet")" "$version" "$plateforme")
minisign -S -s "$cle" -m "$paquet" -x "$paquet.minisig" -t "$commentaire" >/dev/null
echo "signed: $paquet.minisig (version $version, platform $plateforme)"
