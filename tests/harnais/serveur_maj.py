"""The update server of several runs of the program at once: each asker gets its own manifest,
packages are served by path, and every request is noted with who sent it. Askers are told apart
by the process at the other end of the connection, or by that process's user (its
XDG_CONFIG_HOME), which stays the same across the program's restarts."""

import pathlib
import threading

from .attente import attendre
from .instance import Reponse, processus_client

CHEMIN_MANIFESTE = "/bureau/latest.json"


def par_processus(requete):
    return processus_client(requete)


def par_utilisateur(requete):
    pid = processus_client(requete)
    try:
        environ = pathlib.Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
    except OSError:
        return None
    return next((v[16:].decode() for v in environ if v.startswith(b"XDG_CONFIG_HOME=")), None)


class ServeurMaj:
    """`demandeur(requete)` tells who asks (par_processus, par_utilisateur)."""

    def __init__(self, instance, demandeur=par_processus):
        self.instance = instance
        self._demandeur = demandeur
        self._verrou = threading.Lock()
        self._manifestes = {}  # asker -> manifest (dict or Reponse)
        self._vues = []  # (asker, Requete)
        instance.definir(CHEMIN_MANIFESTE, self._repondre_manifeste)

    def manifeste(self, demandeur, valeur):
        """`valeur`: a dict, a Reponse, or a function giving one when the manifest is asked."""
        with self._verrou:
            self._manifestes[demandeur] = valeur

    def paquet(self, chemin, reponse):
        def repondre(requete):
            self._noter(requete)
            return reponse
        self.instance.definir(chemin, repondre)

    def _noter(self, requete):
        demandeur = self._demandeur(requete)
        with self._verrou:
            self._vues.append((demandeur, requete))
        return demandeur

    def _repondre_manifeste(self, requete):
        demandeur = self._noter(requete)
        with self._verrou:
            valeur = self._manifestes.get(demandeur)
        if callable(valeur):
            valeur = valeur()
        if valeur is None:
            return Reponse(500, f"pas de manifeste pour {demandeur}".encode())
        return valeur if isinstance(valeur, Reponse) else Reponse.json(valeur)

    def requetes(self, demandeur):
        with self._verrou:
            return [r for d, r in self._vues if d == demandeur]

    def inconnues(self, demandeurs):
        with self._verrou:
            return [(d, r.chemin) for d, r in self._vues if d not in demandeurs]

    def attendre(self, demandeur, chemin, secondes=60):
        return attendre(
            lambda: next((r for r in self.requetes(demandeur) if r.chemin == chemin), None),
            secondes, lambda: f"une requête {chemin} de {demandeur} "
                              f"(reçues : {[r.chemin for r in self.requetes(demandeur)]})")
