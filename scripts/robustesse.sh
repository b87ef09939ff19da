#!/usr/bin/env bash
# Writes docs/robustesse.md: what the fuzz targets ran and found, how the program came through the
# end-to-end faults (tests/e2e/test_robustesse.py) and the attack pages (tests/e2e/test_attaques.py).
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

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$racine" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DTELEPHONE_FUZZ=ON \
    -DTELEPHONE_COQUE=OFF -DTELEPHONE_TESTS=OFF -DTELEPHONE_PROGRAMME=OFF >/dev/null || exit 1
fi
cibles=$(ninja -C "$build" -t targets all | sed -n 's/^\(fuzz_[a-z_]*\): .*/\1/p' | sort -u)
# shellcheck disable=SC2086 # one target per word
ninja -C "$build" -j2 $cibles >/dev/null || exit 1

echo "fuzz : $duree s par cible"
"$racine/scripts/fuzz.sh" "$build" "$duree" "$rapports/fuzz.xml" | tee "$rapports/fuzz.txt"

echo "tests de bout en bout : pannes et attaques"
"$racine/tests/e2e/lancer.sh" -k "test_robustesse or test_attaques" -p no:cacheprovider \
  --junitxml="$rapports/e2e.xml" >"$rapports/e2e.txt" 2>&1
tail -n 1 "$rapports/e2e.txt"

python3 - "$duree" "$rapports" "$sortie" <<'FIN'
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

duree, rapports, sortie = int(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])

lignes = ["# Robustesse", "",
          "Produit par `scripts/robustesse.sh` ; chaque tableau vient d'une exécution réelle.", "",
          f"## Fuzzing ({duree} s par cible, depuis le corpus de départ)", "",
          "| Cible | Exécutions | Plantages |", "|---|---:|---:|"]
for texte in (rapports / "fuzz.txt").read_text().splitlines():
    bon = re.match(r"^fuzz_(\w+) : (\S+) exécutions, aucun plantage$", texte)
    mauvais = re.match(r"^fuzz_(\w+) : ÉCHEC$", texte)
    if bon:
        lignes.append(f"| `{bon[1]}` | {bon[2]} | 0 |")
    elif mauvais:
        lignes.append(f"| `{mauvais[1]}` | — | 1 (arrêt au premier) |")


def cas(module):
    try:
        racine = ET.parse(rapports / "e2e.xml").getroot()
    except (OSError, ET.ParseError):
        return []
    trouves = []
    for test in racine.iter("testcase"):
        if not test.get("classname", "").endswith(module):
            continue
        nom = test.get("name").removeprefix("test_")
        nom, _, parametre = nom.partition("[")
        nom = nom.replace("_", " ") + (f" ({parametre.rstrip(']')})" if parametre else "")
        if test.find("failure") is not None or test.find("error") is not None:
            probleme = test.find("failure") if test.find("failure") is not None else test.find("error")
            message = (probleme.get("message") or "").splitlines()[0][:120].replace("|", "\\|")
            issue = f"ÉCHEC : {message}"
        elif test.find("skipped") is not None:
            issue = "non exécuté"
        else:
            issue = "tenu"
        trouves.append((nom, issue, float(test.get("time", 0))))
    return trouves


for titre, module, entete in [
        ("Pannes (tests/e2e/test_robustesse.py)", "test_robustesse", "Panne"),
        ("Attaques contre le pont (tests/e2e/test_attaques.py)", "test_attaques", "Attaque")]:
    lignes += ["", f"## {titre}", "", f"| {entete} | Issue | Durée (s) |", "|---|---|---:|"]
    resultats = cas(module)
    if not resultats:
        lignes.append("| (pas de rapport) | — | — |")
    for nom, issue, temps in resultats:
        lignes.append(f"| {nom} | {issue} | {temps:.0f} |")
lignes += ["", "« tenu » : le programme est resté en vie, rien de stocké n'a été perdu et, pour les "
           "attaques, chaque commande a été refusée sans rien changer.", ""]
# The long campaign's section (scripts/fuzz-campagne.sh) and the notes after it are kept as they
# are.
ancien = sortie.read_text() if sortie.exists() else ""
if "<!-- campaign -->" in ancien:
    lignes += [ancien[ancien.index("<!-- campaign -->"):].rstrip("\n"), ""]
sortie.write_text("\n".join(lignes))
print(f"écrit : {sortie.relative_to(sortie.parents[1])}")
FIN
