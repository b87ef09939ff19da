#!/usr/bin/env bash
# The test command's Debian 13 stage: in a Debian 13 root (Qt 6.8, g++ 14) made once and kept in
# build-debian13/racine, builds the phone with the same warnings as errors, runs its unit tests
# and the end-to-end tests that prove the platform. JUnit reports: $1/debian13-unitaires.xml and
# $1/debian13-bout-en-bout.xml. Exits non-zero only when the stage could not run (root, build,
# a missing report); failed tests are in the reports.
# It runs in mount and PID namespaces of its own: whatever it mounts it unmounts (and the kernel
# drops the rest with the namespace), and whatever the tests leave running ends with it.
set -uo pipefail
depot=$(cd "$(dirname "$0")/../.." && pwd)
rapports=${1:?usage: etape.sh REPORTS_FOLDER}  # absolute path
racine="$depot/build-debian13/racine"
construction=build-debian13/build
# What proves the platform: start-up, the bridge, the engine (its permission requests differ
# between Qt 6.4 and 6.8), call notifications, the tray, Wayland (sway)
# and a real call. The rest of the suite runs on Debian 12 only.
modules=(test_coque_lancement test_coque_pont test_coque_moteur test_pont_appels test_zone_notification
  test_wayland test_appel_reel)

if [ "${1:-}" != --dans-espaces ]; then
  [ "$(id -u)" -eq 0 ] || { echo "The Debian 13 stage runs as root (debootstrap, chroot)." >&2; exit 2; }
  "$depot/scripts/debian13/racine.sh" "$racine" || exit 1
  # npm inside the root lacks this machine's certificates: the real-call tests' SIP library is
  # bundled here, in the shared tree.
  "$depot/tests/sip/preparer.sh" ||
    echo "JsSIP could not be installed (tests/sip/preparer.sh): the real-call tests will fail." >&2
  mkdir -p "$rapports"
  exec unshare --mount --propagation private --pid --fork "$0" --dans-espaces "$rapports"
fi
rapports=$2

demonter() {
  # PID 1 of the namespace: -1 reaches every other process in it, and nothing outside.
  kill -KILL -1 2>/dev/null
  sleep 0.2
  umount -R "$racine" 2>/dev/null || umount -R -l "$racine"
}
trap demonter EXIT
# The root must be a mount point of its own, or the tests' namespaces cannot change its
# propagation. /proc is this PID namespace's own; /sys and /dev follow the machine's one way only.
mount --bind "$racine" "$racine" && mount --make-private "$racine" &&
  mount -t proc proc "$racine/proc" &&
  mount --rbind /sys "$racine/sys" && mount --make-rslave "$racine/sys" &&
  mount --rbind /dev "$racine/dev" && mount --make-rslave "$racine/dev" &&
  mkdir -p "$racine$depot" && mount --bind "$depot" "$racine$depot" &&
  mkdir -p "$racine$rapports" && mount --bind "$rapports" "$racine$rapports" || exit 1
find "$racine/tmp" -mindepth 1 -delete

selection=$(printf ' or %s.py' "${modules[@]}")
# A clean environment, as a fresh Debian 13 machine has; the wait factor for a slow machine
# goes through.
chroot "$racine" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  TELEPHONE_E2E_FACTEUR="${TELEPHONE_E2E_FACTEUR:-1}" \
  bash -s "$depot" "$construction" "$rapports" "${selection# or }" <<'DANS_LA_RACINE'
set -uo pipefail
cd "$1"
construction=$2 rapports=$3 selection=$4
echo "Debian 13: $(g++ --version | head -1), Qt $(qtpaths6 --qt-query QT_VERSION 2>/dev/null)"
cmake -S . -B "$construction" -G Ninja >/dev/null && cmake --build "$construction" || exit 1
ctest --test-dir "$construction" -L 'logique|coque|plateforme' -j"$(nproc)" --output-on-failure \
  --output-junit "$rapports/debian13-unitaires.xml" | grep -v " Passed "
# Screenshots beside Debian 12's, in a folder of their own.
TELEPHONE_BUREAU="$PWD/$construction/plateforme/linux/telephone-bureau" \
  TELEPHONE_RAPPORTS="$rapports/debian13" tests/e2e/lancer.sh -q -rfE -k "$selection" --junitxml="$rapports/debian13-bout-en-bout.xml"
[ -s "$rapports/debian13-unitaires.xml" ] && [ -s "$rapports/debian13-bout-en-bout.xml" ]
DANS_LA_RACINE
