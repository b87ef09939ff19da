"""The far end of a call: Debian's Chromium, headless, with a profile of its own that trusts the
test CA and a fake microphone, on a SIP softphone page (harnais.softphone), driven over the
DevTools protocol. Headless unless given a screen (the demo shows it there)."""

import json
import os
import pathlib
import subprocess

from .certificats import creer_base_nss
from .devtools import Inspecteur
from .nettoyage import arreter_groupe

CHROMIUM = os.environ.get("CHROMIUM", "/usr/bin/chromium")


class Distant:
    def __init__(self, dossier, ca, adresse, ecran=None):
        """`ecran`: variables of an X display (DISPLAY, XAUTHORITY) to show the window on."""
        self.dossier = pathlib.Path(dossier)
        home = self.dossier / "home"
        creer_base_nss(home / ".pki" / "nssdb", ca)
        self.inspecteur = Inspecteur()
        commande = [
            CHROMIUM, *(["--headless"] if ecran is None else ["--window-size=700,800"]),
            "--no-sandbox", "--disable-gpu",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--no-first-run", "--no-default-browser-check", "--password-store=basic",
            f"--user-data-dir={self.dossier / 'profil'}",
            f"--remote-debugging-port={self.inspecteur.port}",
            # A fake microphone (a beep), granted without asking.
            "--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream",
            "--autoplay-policy=no-user-gesture-required", adresse]
        env = {"HOME": str(home), "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
               "LANG": "fr_FR.UTF-8", **(ecran or {})}
        self.chemin_erreurs = self.dossier / "chromium.log"
        with open(self.chemin_erreurs, "wb") as erreurs:
            self.processus = subprocess.Popen(commande, env=env, stdin=subprocess.DEVNULL,
                                              stdout=erreurs, stderr=subprocess.STDOUT,
                                              start_new_session=True)
        self.pid = self.processus.pid
        try:
            self.page = self.inspecteur.attendre_chargement(adresse, 90)
        except BaseException:
            self.arreter()
            raise

    def __repr__(self):
        return f"Distant(pid={self.pid})"

    def evaluer(self, expression, secondes=30):
        return self.inspecteur.evaluer(self.page, expression, secondes)

    def appeler(self, numero):
        self.evaluer(f"softphone.appeler({json.dumps(numero)})")

    def repondre(self):
        assert self.evaluer("softphone.repondre()"), "rien à répondre chez le correspondant"

    def raccrocher(self):
        assert self.evaluer("softphone.raccrocher()"), \
            "pas d'appel à raccrocher chez le correspondant"

    def arreter(self):
        arreter_groupe(self.processus, "Chromium")
