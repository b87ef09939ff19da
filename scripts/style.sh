#!/usr/bin/env bash
# The style checks: every C++ file of the repository formatted as .clang-format says, clang-tidy
# (.clang-tidy) clean on every source that the given build compiles, and the scripts linted:
# the shell by ShellCheck, the Python by pyflakes (through flake8), the JavaScript by ESLint (scripts/lint).
# Usage: scripts/style.sh BUILD_DIR [REPORT.xml]   (BUILD_DIR: a configured and built tree)
set -uo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?build folder}
rapport=${2:-}
cd "$racine" || exit 1
source "$racine/scripts/commun.sh"

cas=()
echecs=0
resultat() { # name, log file, status
  if [ "$3" -eq 0 ]; then
    echo "$1: clean"
    cas+=("<testcase classname=\"style\" name=\"$1\"/>")
  else
    echo "$1: FAILED"; head -n 60 "$2"
    echecs=$((echecs + 1))
    cas+=("<testcase classname=\"style\" name=\"$1\"><failure message=\"$1\"/></testcase>")
  fi
}

journal_format=$(mktemp)
git ls-files -z '*.cpp' '*.h' '*.cpp.in' '*.h.in' |
  xargs -0 clang-format --dry-run --Werror >"$journal_format" 2>&1
resultat clang-format "$journal_format" $?

# The build is GCC's: clang spells C++23 c++2b, knows none of GCC's own warnings, and needs the
# same concepts level as GCC for libstdc++ 12 to declare <expected> (see cmake/Sanitizers.cmake).
arguments_clang=(--extra-arg=-std=c++2b --extra-arg=-Wno-unknown-warning-option
  --extra-arg=-U__cpp_concepts --extra-arg=-D__cpp_concepts=202002L)
# Our own sources only: generated files (moc, resources, configuration) are not ours to tidy.
journal_tidy=$build/clang-tidy.log # kept whole for reading
python3 - "$build/compile_commands.json" "$racine" >"$journal_tidy.fichiers" <<'PY'
import json, sys
racine = sys.argv[2] + "/"
for entree in json.load(open(sys.argv[1])):
    f = entree["file"]
    propre = f[len(racine):]
    if f.startswith(racine) and not propre.startswith("build") and "/genere/" not in propre:
        print(f)
PY
sort -u "$journal_tidy.fichiers" |
  xargs -P "$(nproc)" -n 4 clang-tidy-16 -p "$build" --quiet "${arguments_clang[@]}" \
    --header-filter="^$racine/(logique|coque|plateforme|tests|fuzz|bench)/" \
    >"$journal_tidy" 2>&1
statut=$?
grep -E "(warning|error):" "$journal_tidy" >"$journal_tidy.trouve" && statut=1
resultat clang-tidy "$journal_tidy.trouve" $statut
rm -f "$journal_format" "$journal_tidy.fichiers" "$journal_tidy.trouve"

journal_lint=$(mktemp)
git ls-files -z '*.sh' | xargs -0 shellcheck -x >"$journal_lint" 2>&1
resultat shellcheck "$journal_lint" $?
# pyflakes' checks, through flake8 for its "noqa" (a fixture imported from another module).
git ls-files -z '*.py' | xargs -0 flake8 --select=F >"$journal_lint" 2>&1
resultat pyflakes "$journal_lint" $?
# The linter is pinned by scripts/lint/package-lock.json.
if npm ci --prefix scripts/lint --no-audit --no-fund --loglevel=error >"$journal_lint" 2>&1; then
  git ls-files -z '*.js' '*.mjs' |
    xargs -0 scripts/lint/node_modules/.bin/eslint --config scripts/lint/eslint.config.mjs \
      >"$journal_lint" 2>&1
fi
resultat eslint "$journal_lint" $?
rm -f "$journal_lint"

ecrire_junit "$rapport" style "$echecs" "${cas[@]}"
exit $((echecs > 0))
