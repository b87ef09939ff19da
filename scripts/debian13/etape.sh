#!/usr/bin/env bash
# The test command's Debian 13 stage: in a Debian 13 root (Qt 6.8, g++ 14) made once and kept in
# build-debian13/racine, builds the phone with the same warnings as errors, runs its unit tests
# and the end-to-end tests that prove the platform. JUnit reports: $1/debian13-unitaires.xml and
# $1/debian13-bout-en-bout.xml. Exits non-zero only when the stage could not run (root, build,
# a missing report); failed tests are in the reports.
# The root runs in namespaces of its own (scripts/debian13/dans-racine.sh): nothing stays
# mounted or running after the stage, even when it fails.
set -uo pipefail
depot=$(cd "$(dirname "$0")/../.." && pwd)
rapports=${1:?usage: etape.sh REPORTS_FOLDER}
racine="$depot/build-debian13/racine"
construction=build-debian13/build
# What proves the platform: start-up, the bridge, the engine (its permission requests differ
# between Qt 6.4 and 6.8), call notifications, the tray, Wayland (sway) and a real call. The rest
# of the suite runs on Debian 12 only. And the release test's package upgrade, on the releases
# the Debian 12 run of test_publication.py published (the release command runs on Debian 12).
modules=(test_coque_lancement test_coque_pont test_coque_moteur test_pont_appels
  test_zone_notification test_wayland test_appel_reel)
mise_a_jour=test_le_systeme_met_a_jour_le_paquet
publication="$depot/build/build-publication-essai/publication"

[ "$(id -u)" -eq 0 ] || { echo "The Debian 13 stage runs as root (debootstrap, chroot)." >&2; exit 2; }
"$depot/scripts/debian13/racine.sh" "$racine" || exit 1
# npm inside the root lacks this machine's certificates: the real-call tests' SIP library is
# bundled here, in the shared tree.
"$depot/tests/sip/preparer.sh" ||
  echo "JsSIP could not be installed (tests/sip/preparer.sh): the real-call tests will fail." >&2
mkdir -p "$rapports"
rapports=$(cd "$rapports" && pwd)

selection="$(printf '%s.py or ' "${modules[@]}")$mise_a_jour"
# The wait factor for a slow machine goes through, and the releases to upgrade between; nothing
# else of this environment does.
"$depot/scripts/debian13/dans-racine.sh" "$racine" "$depot" "$rapports" -- \
  TELEPHONE_E2E_FACTEUR="${TELEPHONE_E2E_FACTEUR:-1}" TELEPHONE_PUBLICATION="$publication" \
  bash -s "$depot" "$construction" "$rapports" "$selection" <<'DANS_LA_RACINE'
set -uo pipefail
cd "$1"
construction=$2 rapports=$3 selection=$4
echo "Debian 13: $(g++ --version | head -1), Qt $(qtpaths6 --qt-query QT_VERSION 2>/dev/null)"
cmake -S . -B "$construction" -G Ninja >/dev/null && cmake --build "$construction" || exit 1
ctest --test-dir "$construction" -L 'logique|coque|plateforme' -j"$(nproc)" --output-on-failure \
  --output-junit "$rapports/debian13-unitaires.xml" | grep -v " Passed "
# Screenshots beside Debian 12's, in a folder of their own.
TELEPHONE_BUREAU="$PWD/$construction/plateforme/linux/telephone-bureau" \
  TELEPHONE_RAPPORTS="$rapports/debian13" tests/e2e/lancer.sh -q -rfE -k "$selection" \
  --junitxml="$rapports/debian13-bout-en-bout.xml"
[ -s "$rapports/debian13-unitaires.xml" ] && [ -s "$rapports/debian13-bout-en-bout.xml" ]
DANS_LA_RACINE
