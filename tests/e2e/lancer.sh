#!/usr/bin/env bash
# Runs the end-to-end tests of the desktop program, as root, inside private mount and network
# namespaces: the harness bind-mounts its own hosts file and CA store there and gives the test
# instances loopback addresses, without touching the machine. Arguments go to pytest
# (for example -k name, -x, --junitxml=file).
# TELEPHONE_BUREAU names another build of the program (default: build/plateforme/linux/).
set -euo pipefail
racine=$(cd "$(dirname "$0")/../.." && pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "The end-to-end tests run as root (private namespaces, mounts)." >&2
  exit 2
fi
source "$racine/scripts/programme.sh"

cd "$racine"
# The SIP library of the real-call tests' softphone pages (npm, then bundled for the browser).
# Without it only those tests fail, each saying what is missing.
"$racine/tests/sip/preparer.sh" ||
  echo "JsSIP could not be installed (tests/sip/preparer.sh): the real-call tests will fail." >&2
export TELEPHONE_BUREAU="$programme" PYTHONDONTWRITEBYTECODE=1
# Debian's interpreter: python3-pytest, python3-dbus and python3-gi belong to it.
exec unshare --mount --net --fork /usr/bin/python3 -m pytest tests/e2e "$@"
