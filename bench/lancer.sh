#!/usr/bin/env bash
# Measures the phone against the bare engine and Chromium (start-up, memory, bridge round trip,
# incoming call to notification, idle cost) and prints the figures side by side. Runs as root,
# inside private mount and network namespaces, with the test harness (tests/harnais).
# TELEPHONE_BUREAU names another build of the phone; TELEPHONE_BENCH_TOURS, _PONT, _APPELS and
# _REPOS change the number of rounds, bridge calls, incoming calls and idle seconds. With the
# arguments "base" (start-up, memory, bridge, notification, idle, isolation, profile), "isolation",
# "profil" (the profile on disk), "appel" (CPU during a real call), "endurance" (a day of calls)
# and "media" (a call's media alone), only those run; without any, base, appel and endurance.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construction="${TELEPHONE_BUILD_BENCH:-$racine/build-bench}"

source "$racine/scripts/commun.sh"
exiger_root "The measures"
trouver_programme
if [ ! -x /usr/bin/chromium ]; then
  echo "Chromium not found: apt-get install chromium" >&2
  exit 2
fi

# The bare engine: the same Qt WebEngine as the phone, in the same build type.
cmake --preset bench -S "$racine" -B "$construction" >/dev/null
cmake --build "$construction" --target moteur_nu -- -j2 >/dev/null

cd "$racine"
export TELEPHONE_BUREAU="$programme" TELEPHONE_MOTEUR_NU="$construction/bench/moteur_nu"
# Chromium gets --no-sandbox from the measures themselves.
en_espace_prive /usr/bin/python3 "$racine/bench/mesures.py" "$@"
