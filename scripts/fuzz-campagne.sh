#!/usr/bin/env bash
# A fuzzing campaign: every libFuzzer target of fuzz/ runs from its seed corpus until it has
# executed at least RUNS inputs (default one million), one target at a time, niced; the figures
# (executions, executions per second, coverage, crashes) replace the campaign section of
# docs/robustesse.md. The grown corpora and any crash inputs stay in build-rapports/fuzz-campagne.
# Usage: scripts/fuzz-campagne.sh [BUILD_DIR] [RUNS] [TARGET...]
#   BUILD_DIR  fuzz build folder (default build-fuzz; configured with clang++-16 when missing)
#   TARGET     only these targets (e.g. manifeste url); the section lists every target whose log
#              is in build-rapports/fuzz-campagne, so runs of a few targets at a time add up.
#              A run stopped before its end is listed with the figures it had reached.
# With RUNS 0 nothing runs: the section is written again from the logs there.
set -uo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$racine/build-fuzz}
executions=${2:-1000000}
shift $(($# < 2 ? $# : 2))
travail=$racine/build-rapports/fuzz-campagne
sortie=$racine/docs/robustesse.md

source "$racine/scripts/commun.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake --preset fuzz -S "$racine" -B "$build" >/dev/null || exit 1
fi
if [ $# -gt 0 ]; then
  cibles=$(printf 'fuzz_%s\n' "$@")
else
  cibles=$(cibles_fuzz "$build")
fi
[ -n "$cibles" ] || { echo "no fuzz target in $build" >&2; exit 1; }
[ "$executions" -eq 0 ] && cibles=""
if [ -n "$cibles" ]; then
  # shellcheck disable=SC2086 # one target per word
  nice -n 5 ninja -C "$build" -j2 $cibles >/dev/null || exit 1
fi

mkdir -p "$travail"
echec=0
for cible in $cibles; do
  nom=${cible#fuzz_}
  corpus=$travail/corpus/$nom
  rm -rf "$corpus" "$travail/plantages/$nom" "$travail/$nom".*
  mkdir -p "$corpus" "$travail/plantages/$nom"
  [ -d "$racine/fuzz/corpus/$nom" ] && cp -r "$racine/fuzz/corpus/$nom/." "$corpus/"
  echo "$cible: $executions executions..."
  debut=$(date +%s)
  # libFuzzer stops at the first crash; the run's log tells which input it was.
  nice -n 10 "$build/fuzz/$cible" -runs="$executions" -print_final_stats=1 \
    -artifact_prefix="$travail/plantages/$nom/" "$corpus" >"$travail/$nom.log" 2>&1
  code=$?
  echo "$(($(date +%s) - debut))" >"$travail/$nom.duree"
  [ "$code" -eq 0 ] || echec=1
  tail -n 12 "$travail/$nom.log" | grep -E 'DONE|stat::(number_of_executed_units|average_exec)'
done

python3 - "$travail" "$sortie" "$executions" <<'FIN'
import datetime
import os
import pathlib
import re
import sys

travail, sortie, executions = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), int(sys.argv[3])
debut, fin = "<!-- campaign -->", "<!-- end of campaign -->"
maintenant = datetime.datetime.now(datetime.timezone.utc).strftime("%d %B %Y, %H:%M UTC")
charge = os.getloadavg()[0]
lignes = [debut, "",
          "## Fuzzing campaign", "",
          f"Written by `scripts/fuzz-campagne.sh` on {maintenant}: each target of `fuzz/` runs, "
          "niced, from its seed corpus (`fuzz/corpus/<target>`) on a shared 2-core machine "
          f"(load average {charge:.1f} at the end). Coverage is libFuzzer's count of edges "
          "(`cov`) and features (`ft`) reached; the corpus is the grown one. A time marked ~ "
          "is executions over the run's average rate.", "",
          "| Target | Executions | Exec/s | Time (s) | Coverage (edges) | Features | Corpus | Crashes |",
          "|---|---:|---:|---:|---:|---:|---:|---:|"]
for journal in sorted(travail.glob("*.log")):
    nom = journal.stem
    texte = journal.read_text(errors="replace")
    def stat(cle):
        trouve = re.search(rf"stat::{cle}:\s*(\d+)", texte)
        return int(trouve[1]) if trouve else None
    etats = re.findall(r"^#(\d+)\s+\w+\s+cov: (\d+) ft: (\d+) corp: (\d+)/.*?exec/s: (\d+)",
                       texte, re.M)
    n, cov, ft, corp, vitesse = etats[-1] if etats else ("?",) * 5
    plantages = len(list((travail / "plantages" / nom).glob("*")))
    duree_lue = travail / f"{nom}.duree"
    duree = duree_lue.read_text().strip() if duree_lue.exists() else "—"
    executees, par_seconde = stat("number_of_executed_units"), stat("average_exec_per_sec")
    nombre = lambda n: f"{n:,}" if n is not None else "?"  # noqa: E731
    if not duree_lue.exists() and executees and par_seconde:
        duree = f"~{round(executees / par_seconde)}"  # the run's own average
    libelle = f"`{nom}`"
    if executees is None and etats:  # stopped before its end: the last status line
        executees, par_seconde, libelle = int(n), int(vitesse), f"`{nom}` (stopped)"
    lignes.append(f"| {libelle} | {nombre(executees)} | {nombre(par_seconde)} | {duree} | {cov} | "
                  f"{ft} | {corp} | {plantages} |")
lignes += ["", fin]
section = "\n".join(lignes)
ancien = sortie.read_text() if sortie.exists() else ""
if debut in ancien and fin in ancien:
    nouveau = ancien[:ancien.index(debut)] + section + ancien[ancien.index(fin) + len(fin):]
else:
    nouveau = ancien.rstrip("\n") + "\n\n" + section + "\n"
sortie.write_text(nouveau)
print(f"{sortie}: campaign section written")
FIN
exit $echec
