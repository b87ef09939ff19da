#!/usr/bin/env bash
# Writes docs/robustesse.md: what the fuzz targets ran and found, how the program came through the
# end-to-end faults (tests/e2e/test_robustesse.py), the attack pages (tests/e2e/test_attaques.py)
# and the hostile update packages (tests/e2e/test_mise_a_jour.py). Rows are the tests' docstrings.
# Usage (as root, for the end-to-end tests): scripts/robustesse.sh [SECONDS_PER_FUZZ_TARGET]
#   ROBUSTESSE_FUZZ_BUILD  fuzz build folder (default build-fuzz-robustesse; configured and built
#                          with clang++-16 when missing)
set -uo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
duree=${1:-60}
build=${ROBUSTESSE_FUZZ_BUILD:-$racine/build-fuzz-robustesse}
rapports=$racine/build-rapports/robustesse
sortie=$racine/docs/robustesse.md
mkdir -p "$rapports"

source "$racine/scripts/commun.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake --preset fuzz -S "$racine" -B "$build" >/dev/null || exit 1
fi
cibles=$(cibles_fuzz "$build")
# shellcheck disable=SC2086 # one target per word
ninja -C "$build" -j2 $cibles >/dev/null || exit 1

echo "fuzz: $duree s per target"
"$racine/scripts/fuzz.sh" "$build" "$duree" "$rapports/fuzz.xml" | tee "$rapports/fuzz.txt"

echo "end-to-end tests: faults and attacks"
"$racine/tests/e2e/lancer.sh" -k "test_robustesse or test_attaques or test_mise_a_jour" -p no:cacheprovider \
  --junitxml="$rapports/e2e.xml" >"$rapports/e2e.txt" 2>&1
tail -n 1 "$rapports/e2e.txt"

python3 - "$duree" "$rapports" "$sortie" <<'FIN'
import ast
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

duree, rapports, sortie = int(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])

lignes = ["# Robustness", "",
          "Written by `scripts/robustesse.sh`; every table comes from a real run.", "",
          f"## Fuzzing ({duree} s per target, from the starting corpus)", "",
          "| Target | Runs | Crashes |", "|---|---:|---:|"]
for texte in (rapports / "fuzz.txt").read_text().splitlines():
    bon = re.match(r"^fuzz_(\w+): (\S+) runs, no crash$", texte)
    mauvais = re.match(r"^fuzz_(\w+): FAILED$", texte)
    if bon:
        lignes.append(f"| `{bon[1]}` | {bon[2]} | 0 |")
    elif mauvais:
        lignes.append(f"| `{mauvais[1]}` | — | 1 (stopped at the first) |")


def descriptions(module):
    """Test name -> the first paragraph of its docstring, the row's English text."""
    chemin = Path(sys.argv[3]).parents[1] / "tests" / "e2e" / f"{module}.py"
    arbre = ast.parse(chemin.read_text())
    return {f.name: " ".join((ast.get_docstring(f) or "").split("\n\n")[0].split()).rstrip(".")
            for f in arbre.body if isinstance(f, ast.FunctionDef)}


def cas(module, seulement=None):
    try:
        racine = ET.parse(rapports / "e2e.xml").getroot()
    except (OSError, ET.ParseError):
        return []
    textes = descriptions(module)
    trouves = []
    for test in racine.iter("testcase"):
        if not test.get("classname", "").endswith(module):
            continue
        fonction, _, parametre = test.get("name").partition("[")
        if seulement and fonction not in seulement:
            continue
        nom = textes.get(fonction) or fonction.removeprefix("test_").replace("_", " ")
        nom += f" ({parametre.rstrip(']')})" if parametre else ""
        if test.find("failure") is not None or test.find("error") is not None:
            probleme = test.find("failure") if test.find("failure") is not None else test.find("error")
            message = (probleme.get("message") or "").splitlines()[0][:120].replace("|", "\\|")
            issue = f"FAILED: {message}"
        elif test.find("skipped") is not None:
            issue = "not run"
        else:
            issue = "held"
        trouves.append((nom, issue, float(test.get("time", 0))))
    return trouves


for titre, module, entete, seulement in [
        ("Faults (tests/e2e/test_robustesse.py)", "test_robustesse", "Fault", None),
        ("Attacks (tests/e2e/test_attaques.py)", "test_attaques", "Attack", None),
        ("Hostile update server (tests/e2e/test_mise_a_jour.py)", "test_mise_a_jour", "Attack",
         {"test_un_paquet_signe_d_une_autre_cle_n_est_pas_installe",
          "test_un_paquet_signe_pour_autre_chose_n_installe_rien"})]:
    lignes += ["", f"## {titre}", "", f"| {entete} | Result | Time (s) |", "|---|---|---:|"]
    resultats = cas(module, seulement)
    if not resultats:
        lignes.append("| (no report) | — | — |")
    for nom, issue, temps in resultats:
        lignes.append(f"| {nom} | {issue} | {temps:.0f} |")
lignes += ["", "\"held\": the program stayed alive, nothing stored was lost and, for the attacks, "
           "every attempt was refused without changing anything.", ""]
# The long campaign's section (scripts/fuzz-campagne.sh) and the notes after it are kept as they
# are.
ancien = sortie.read_text() if sortie.exists() else ""
if "<!-- campaign -->" in ancien:
    lignes += [ancien[ancien.index("<!-- campaign -->"):].rstrip("\n"), ""]
sortie.write_text("\n".join(lignes))
print(f"written: {sortie.relative_to(sortie.parents[1])}")
FIN
