"""The desktop's default browser and mail program, played by a recorder."""

import os
import pathlib

from .attente import attendre


class Navigateur:
    """The desktop's default browser and mail program, played by a recorder: a desktop entry in
    the user's XDG_DATA_HOME, chosen in XDG_CONFIG_HOME/mimeapps.list for http, https and mailto
    links, whose command writes down each address it is given."""

    def __init__(self, utilisateur):
        racine = pathlib.Path(utilisateur.racine)
        self.fichier = racine / "adresses-ouvertes"
        script = racine / "navigateur.sh"
        script.write_text(f'#!/bin/sh\nfor a in "$@"; do printf "%s\\n" "$a" >> "{self.fichier}"; done\n')
        os.chmod(script, 0o755)
        applications = pathlib.Path(utilisateur.donnees) / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        (applications / "enregistreur-test.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Enregistreur\n"
            f"Exec={script} %u\nNoDisplay=true\n"
            "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n")
        pathlib.Path(utilisateur.config).joinpath("mimeapps.list").write_text(
            "[Default Applications]\n" + "".join(
                f"x-scheme-handler/{s}=enregistreur-test.desktop\n" for s in ("http", "https", "mailto")))

    def ouvertes(self):
        try:
            return self.fichier.read_text().splitlines()
        except FileNotFoundError:
            return []

    def attendre(self, adresse, secondes=30):
        return attendre(lambda: adresse in self.ouvertes(), secondes,
                        lambda: f"l'ouverture de {adresse} (ouvertes : {self.ouvertes()})")
