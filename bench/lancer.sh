#!/usr/bin/env bash
# Measures the phone against the bare engine and Chromium (start-up, memory, bridge round trip,
# incoming call to notification, idle cost) and prints the figures side by side. Runs as root,
# inside private mount and network namespaces, with the end-to-end harness (tests/e2e).
# TELEPHONE_BUREAU names another build of the phone; TELEPHONE_BENCH_TOURS, _PONT, _APPELS and
# _REPOS change the number of rounds, bridge calls, incoming calls and idle seconds. With the
# argument "isolation", only the strict site isolation measure runs.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construction="${TELEPHONE_BUILD_BENCH:-$racine/build-bench}"

if [ "$(id -u)" -ne 0 ]; then
  echo "The measures run as root (private namespaces, mounts): sudo $0" >&2
  exit 2
fi
source "$racine/scripts/programme.sh"
if [ ! -x /usr/bin/chromium ]; then
  echo "Chromium not found: apt-get install chromium" >&2
  exit 2
fi

# The bare engine: the same Qt WebEngine as the phone, in the same build type.
cmake -S "$racine" -B "$construction" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTELEPHONE_BENCH=ON -DTELEPHONE_PROGRAMME=OFF -DTELEPHONE_COQUE=OFF -DTELEPHONE_TESTS=OFF >/dev/null
cmake --build "$construction" --target moteur_nu -- -j2 >/dev/null

echo "Running as root: the engine's sandbox is disabled (QTWEBENGINE_DISABLE_SANDBOX=1, --no-sandbox)."
cd "$racine"
export TELEPHONE_BUREAU="$programme" TELEPHONE_MOTEUR_NU="$construction/bench/moteur_nu"
export PYTHONDONTWRITEBYTECODE=1
# Debian's interpreter: python3-dbus and python3-gi belong to it.
exec unshare --mount --net --fork /usr/bin/python3 "$racine/bench/mesures.py" "$@"
