#!/usr/bin/env bash
# Runs the end-to-end tests of the desktop program, as root, inside private mount and network
# namespaces: the harness bind-mounts its own hosts file and CA store there and gives the test
# instances loopback addresses, without touching the machine. Arguments go to pytest
# (for example -k name, -x, --junitxml=file).
# TELEPHONE_BUREAU names another build of the program (default: build/plateforme/linux/).
set -euo pipefail
racine=$(cd "$(dirname "$0")/../.." && pwd)
source "$racine/scripts/commun.sh"
exiger_root "The end-to-end tests"
trouver_programme

cd "$racine"
# The SIP library of the real-call tests' softphone pages (npm, then bundled for the browser).
# Without it only those tests fail, each saying what is missing.
"$racine/tests/sip/preparer.sh" ||
  echo "JsSIP could not be installed (tests/sip/preparer.sh): the real-call tests will fail." >&2
export TELEPHONE_BUREAU="$programme"
en_espace_prive /usr/bin/python3 -m pytest tests/e2e "$@"
