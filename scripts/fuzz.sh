#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while, starting from its seed corpus.
# Usage: scripts/fuzz.sh BUILD_DIR SECONDS [JUNIT_REPORT]
set -uo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
source "$racine/scripts/commun.sh"
build=$1 duree=$2 rapport=${3:-}
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
cas=() echecs=0
for cible in $(cibles_fuzz "$build"); do
  nom=${cible#fuzz_}
  cible=$build/fuzz/$cible
  corpus="$travail/$nom"
  mkdir -p "$corpus"
  [ -d "$racine/fuzz/corpus/$nom" ] && cp -r "$racine/fuzz/corpus/$nom/." "$corpus/"
  if "$cible" -max_total_time="$duree" -print_final_stats=1 -artifact_prefix="$travail/$nom-" \
       "$corpus" >"$travail/$nom.log" 2>&1; then
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$travail/$nom.log" | grep -o '[0-9]*$')
    echo "fuzz_$nom: ${execs:-?} runs, no crash"
    cas+=("<testcase classname=\"fuzz\" name=\"$nom\"/>")
  else
    echecs=$((echecs + 1))
    echo "fuzz_$nom: FAILED"; tail -n 30 "$travail/$nom.log"
    cas+=("<testcase classname=\"fuzz\" name=\"$nom\"><failure message=\"crash\"/></testcase>")
  fi
done
ecrire_junit "$rapport" fuzz "$echecs" "${cas[@]}"
exit $((echecs > 0))
