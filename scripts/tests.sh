#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test: unit tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the desktop and end-to-end tests on the real
# program, the same build's unit tests and platform end-to-end tests on Debian 13 (a root of its
# own), a short run of each fuzz target, and the first-run page in headless Chromium.
# Ends with one line: how many tests passed and failed.
set -uo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
cd "$racine" || exit 1
source "$racine/scripts/commun.sh"
"$racine/scripts/dependances.sh" tests || { echo "0 tests passed, 1 failed (dependencies)"; exit 1; }

rapports="$racine/build-rapports"
rm -rf "$rapports" && mkdir -p "$rapports"
echec_etape=0
etape() { echo; echo "== $*"; }

etape "Unit tests (ASan, UBSan)"
if cmake --preset sanitizers >/dev/null && cmake --build build-asan; then
  ctest --test-dir build-asan -j2 --output-on-failure --output-junit "$rapports/unitaires.xml" \
    | grep -v " Passed "
else
  echec_etape=$((echec_etape + 1))
fi

etape "Core under ThreadSanitizer"
if cmake --preset thread-sanitizer >/dev/null && cmake --build build-tsan --target tests_coque; then
  TSAN_OPTIONS="halt_on_error=1" ctest --test-dir build-tsan -L coque -j2 --output-on-failure \
    --output-junit "$rapports/tsan.xml" | grep -v " Passed "
else
  echec_etape=$((echec_etape + 1))
fi

# The Debian 13 root, made here, outside the tests' private network: the release test builds its
# Debian 13 package in it, and the Debian 13 stage runs there.
etape "Debian 13 root (scripts/debian13/racine.sh)"
scripts/debian13/racine.sh "$racine/build-debian13/racine" || echec_etape=$((echec_etape + 1))

etape "Program and end-to-end tests"
if cmake --preset programme >/dev/null && cmake --build build; then
  ctest --test-dir build -L plateforme --output-on-failure \
    --output-junit "$rapports/plateforme.xml" | grep -v " Passed "
  TELEPHONE_BUREAU="$programme_construit" tests/e2e/lancer.sh -q -rfE --junitxml="$rapports/bout-en-bout.xml"
  [ -s "$rapports/bout-en-bout.xml" ] || echec_etape=$((echec_etape + 1))
else
  echec_etape=$((echec_etape + 1))
fi

etape "Debian 13 (Qt 6.8, g++ 14): build, unit tests, platform end-to-end tests"
scripts/debian13/etape.sh "$rapports" || echec_etape=$((echec_etape + 1))

etape "Style (clang-format, clang-tidy)"
if [ -f build/compile_commands.json ]; then
  scripts/style.sh build "$rapports/style.xml"
else
  echec_etape=$((echec_etape + 1))
fi

etape "Fuzzing (short)"
if cmake --preset fuzz >/dev/null && cmake --build build-fuzz; then
  scripts/fuzz.sh build-fuzz "${DUREE_FUZZ:-10}" "$rapports/fuzz.xml"
else
  echec_etape=$((echec_etape + 1))
fi

etape "First-run page (Chromium)"
if [ -x tests/pages/lancer.sh ]; then
  tests/pages/lancer.sh "$rapports/pages.xml"
fi

python3 - "$rapports" "$echec_etape" <<'PY'
import glob, sys, xml.etree.ElementTree as ET
# Every report format here (CTest, pytest, node, ours) lists one <testcase> per test.
reussis = echecs = ignores = 0
for f in glob.glob(sys.argv[1] + "/*.xml"):
    for cas in ET.parse(f).getroot().iter("testcase"):
        if cas.find("failure") is not None or cas.find("error") is not None:
            echecs += 1
        elif cas.find("skipped") is not None or cas.get("status") in ("disabled", "notrun"):
            ignores += 1
        else:
            reussis += 1
echecs += int(sys.argv[2])
print()
print(f"{reussis} tests passed, {echecs} failed" + (f", {ignores} skipped" if ignores else ""))
sys.exit(1 if echecs or reussis == 0 else 0)
PY
