"""A fresh user per test: home and XDG folders in a temporary directory, an NSS database that
trusts the test CA, the program's files (settings, operator icon, log) and its environment."""

import dataclasses
import json
import os
import pathlib
import re
import shutil

from .attente import attendre

IDENTIFIANT = "fr.telephone.bureau"
CLES_REGLAGES = ("instance", "marque", "demarrage_initialise", "fermeture_expliquee", "langue")


@dataclasses.dataclass
class LigneJournal:
    index: int  # line number in the file, from 0
    temps: int | None  # the time stamp; None for a line that does not start with one
    message: str
    correspondance: re.Match | None = None  # set by attendre_journal


class Utilisateur:
    def __init__(self, racine, base_nss, execution=None):
        self.racine = pathlib.Path(racine)
        self.home = self.racine / "home"
        self.config = self.racine / "config"
        self.etat = self.racine / "state"
        self.donnees = self.racine / "data"
        self.cache = self.racine / "cache"
        self.execution = pathlib.Path(execution) if execution else self.racine / "runtime"
        for dossier in (self.home, self.config, self.etat, self.donnees, self.cache):
            dossier.mkdir(parents=True)
        self.execution.mkdir(mode=0o700, exist_ok=True)
        os.chmod(self.execution, 0o700)
        shutil.copytree(base_nss, self.home / ".pki" / "nssdb")
        self.lang = "fr_FR.UTF-8"
        self.language = "fr_FR:fr"
        self.dossier_app = self.config / IDENTIFIANT
        self.chemin_reglages = self.dossier_app / "reglages.json"
        self.chemin_icone = self.dossier_app / "icone-operateur.png"
        self.chemin_journal = self.etat / IDENTIFIANT / "logs" / "bureau.log"

    def definir_langue(self, lang, language=None):
        """LANG and LANGUAGE for the program, e.g. ("en_GB.UTF-8", "en_GB:en")."""
        self.lang = lang
        self.language = language if language is not None else lang.split(".")[0]

    def env(self):
        return {
            "PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
            "HOME": str(self.home),
            "USER": "root",
            "LOGNAME": "root",
            "XDG_CONFIG_HOME": str(self.config),
            "XDG_STATE_HOME": str(self.etat),
            "XDG_DATA_HOME": str(self.donnees),
            "XDG_CACHE_HOME": str(self.cache),
            "XDG_RUNTIME_DIR": str(self.execution),
            "XDG_CONFIG_DIRS": "/etc/xdg",
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
            "LANG": self.lang,
            "LANGUAGE": self.language,
        }

    # Settings and operator icon ----------------------------------------------------------------

    def ecrire_reglages(self, reglages):
        """Writes reglages.json before a start: a dict (missing keys get their defaults, in the
        program's key order), or a str/bytes written as is (invalid files)."""
        self.dossier_app.mkdir(parents=True, exist_ok=True)
        if isinstance(reglages, dict):
            complet = {"instance": None, "marque": None, "demarrage_initialise": False,
                       "fermeture_expliquee": False, "langue": None}
            complet.update(reglages)
            reglages = json.dumps(complet, ensure_ascii=False, indent=2)
        self.chemin_reglages.write_bytes(reglages if isinstance(reglages, bytes) else reglages.encode())

    def configurer(self, instance, **autres):
        """Settings of a user who has already set the instance up (its origin, brand, flags)."""
        origine = instance if isinstance(instance, str) else instance.origine
        valeurs = {"instance": origine, "demarrage_initialise": True}
        valeurs.update(autres)
        self.ecrire_reglages(valeurs)

    def reglages_texte(self):
        try:
            return self.chemin_reglages.read_text(encoding="utf-8")
        except FileNotFoundError:
            return None

    def reglages(self):
        """The settings file as a dict, or None when there is none; invalid JSON raises."""
        texte = self.reglages_texte()
        return None if texte is None else json.loads(texte)

    def attendre_reglages(self, condition, secondes=30):
        """Waits until condition(settings dict) holds; returns the settings."""
        def lire():
            try:
                valeur = self.reglages()
            except ValueError:
                return None  # caught between two writes
            return valeur if valeur is not None and condition(valeur) else None
        return attendre(lire, secondes, lambda: f"the expected settings (file: {self.reglages_texte()!r})")

    def ecrire_icone(self, contenu):
        self.dossier_app.mkdir(parents=True, exist_ok=True)
        self.chemin_icone.write_bytes(contenu)

    def icone(self):
        try:
            return self.chemin_icone.read_bytes()
        except FileNotFoundError:
            return None

    # Log -------------------------------------------------------------------------------------

    def journal(self):
        try:
            texte = self.chemin_journal.read_bytes().decode("utf-8", "replace")
        except FileNotFoundError:
            return []
        lignes = []
        for index, ligne in enumerate(texte.split("\n")[:-1] if texte.endswith("\n") else texte.split("\n")):
            trouve = re.fullmatch(r"(0|[1-9][0-9]*) (.*)", ligne, re.S)
            lignes.append(LigneJournal(index, int(trouve[1]), trouve[2]) if trouve
                          else LigneJournal(index, None, ligne))
        return lignes

    def messages(self):
        return [l.message for l in self.journal()]

    def attendre_journal(self, motif, secondes=30, apres=0):
        """The first log line from line `apres` on whose message matches the regular expression
        `motif` (re.search); its `correspondance` holds the match."""
        expression = re.compile(motif)

        def trouver():
            for ligne in self.journal()[apres:]:
                correspondance = expression.search(ligne.message)
                if correspondance:
                    ligne.correspondance = correspondance
                    return ligne
            return None
        return attendre(trouver, secondes,
                        lambda: f"une ligne de journal /{motif}/ (journal : {self.messages()[-15:]})")
