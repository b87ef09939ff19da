"""What the tests take from the program's own sources rather than a copy: the bridge's origins
(logique/pont/origines_coque.h, as the build reads them) and the first-run page's texts
(pages/premier.js)."""

import json
import pathlib
import re

RACINE = pathlib.Path(__file__).resolve().parents[2]


def _origine(nom):
    entete = (RACINE / "logique" / "include" / "logique" / "pont" / "origines_coque.h").read_text()
    lignes = re.findall(rf'^inline constexpr std::string_view origine_{nom} = "([^"]+)";$',
                        entete, re.M)
    assert len(lignes) == 1, f"origines_coque.h must define origine_{nom} on exactly one line"
    return lignes[0]


# The bridge's commands, <ORIGINE_IPC>/<command>?<arguments>, and the click witness's reports.
ORIGINE_IPC = _origine("ipc")
ORIGINE_CLICS = _origine("clics")


def _textes_premiere(nom):
    """premier.js's object literal `nom`, {language: {key: text}}: keys are plain names and texts
    double-quoted strings, as the page writes them."""
    script = (RACINE / "pages" / "premier.js").read_text()
    blocs = re.findall(rf"^  const {nom} = \{{\n(.*?)\n  \}};$", script, re.M | re.S)
    assert len(blocs) == 1, f"premier.js must define {nom} once"
    textes = {}
    for langue, corps in re.findall(r"^    (\w+): \{\n(.*?)\n    \},$", blocs[0], re.M | re.S):
        textes[langue] = {cle: json.loads(f'"{texte}"') for cle, texte in
                          re.findall(r'^      (\w+):\s*"((?:[^"\\]|\\.)*)",$', corps, re.M)}
        cles = re.findall(r"^      (\w+):", corps, re.M)
        assert list(textes[langue]) == cles, f"premier.js's {nom}.{langue}: unread texts"
    assert textes, f"no language in premier.js's {nom}"
    return textes


# The page's words by language, and the sentence of each failure code of configurer_instance.
TEXTES_PREMIERE = _textes_premiere("TEXTES")
ERREURS_PREMIERE = _textes_premiere("ERREURS")
