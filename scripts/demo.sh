#!/usr/bin/env bash
# Demonstration: a local demonstration operator's instance and the phone on a throwaway profile,
# inside private mount and network namespaces (your profile and machine stay untouched). The
# phone shows on your display, or under Xvfb when there is none. Ctrl-C ends it and cleans up.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)

if [ "$(id -u)" -ne 0 ]; then
  cat >&2 <<FIN
The demonstration runs as root: it creates private namespaces (mounts, network) for its test
instance and its certificate authority. Run it like this, keeping your display and session bus:
  sudo --preserve-env=DISPLAY,XAUTHORITY,DBUS_SESSION_BUS_ADDRESS,LANG $0
FIN
  exit 2
fi
source "$racine/scripts/commun.sh"
trouver_programme

# The SIP library of the softphone pages (npm, then bundled for the browser).
"$racine/tests/sip/preparer.sh"
export TELEPHONE_BUREAU="$programme"
en_espace_prive /usr/bin/python3 "$racine/demo/demo.py"
