"""Quitting from the tray at any step of a first set-up ends the program within seconds, with
status 0 and the settings file whole (the old one or the new one); and a request ended because
the program is leaving (to quit, or to start again on another portal) is no failure: nothing about
it is logged."""

import json
import os
import pathlib
import threading

import pytest

from harnais.attente import attendre
from harnais.devtools import Inspecteur
from harnais.instance import Reponse
from harnais.relance import copie_relancee
from test_demarrage_session import configurer_depuis_la_premiere_page

# Log lines of a failed request: none may follow the decision to leave.
ECHECS_DE_REQUETE = ("marque non lue", "mise à jour :")


class EcritureRetenue:
    """A FIFO where the program writes a file through a temporary name: the writing thread waits
    in open() until the test releases it, then the content never lands (a FIFO cannot be synced),
    like a write cut short."""

    def __init__(self, chemin):
        self.chemin = pathlib.Path(chemin)
        self.chemin.parent.mkdir(parents=True, exist_ok=True)
        os.mkfifo(self.chemin, 0o600)
        self._lecteur = None

    def attendre_ecrivain(self, pid):
        """Until a thread of the program waits in open() for a reader of the FIFO."""
        def bloque():
            for tache in pathlib.Path(f"/proc/{pid}/task").iterdir():
                try:
                    if (tache / "wchan").read_text() == "wait_for_partner":
                        return True
                except OSError:
                    continue
            return False
        attendre(bloque, 30, f"l'écriture de {self.chemin.name} retenue")

    def liberer(self):
        def lire():
            with open(self.chemin, "rb") as fifo:
                fifo.read()
        self._lecteur = threading.Thread(target=lire, daemon=True)
        self._lecteur.start()

    def fermer(self):
        # A reader still waiting for a writer that never came is let go.
        if self._lecteur and self._lecteur.is_alive():
            try:
                os.close(os.open(self.chemin, os.O_WRONLY | os.O_NONBLOCK))
            except OSError:
                pass
            self._lecteur.join(5)


def _apres(messages, ligne):
    return messages[len(messages) - messages[::-1].index(ligne):]


# (step, what the test holds back there)
ETAPES = [
    # The probe's answer has begun (status, headers, half the body), the rest comes later.
    ("sonde_en_cours", lambda utilisateur: None),
    # The probe answered; the settings are being written.
    ("reglages_en_ecriture",
     lambda utilisateur: EcritureRetenue(f"{utilisateur.chemin_reglages}.tmp")),
    # The settings are written; the sign-in entry is being written (the first set-up only), then
    # come the grant, the title and the softphone's page.
    ("entree_de_demarrage_en_ecriture",
     lambda utilisateur: EcritureRetenue(
         utilisateur.config / "autostart" / "fr.telephone.bureau.desktop.tmp")),
]


@pytest.mark.parametrize("etape, retenir", ETAPES, ids=[e[0] for e in ETAPES])
def test_quitter_a_chaque_etape_de_la_premiere_mise_en_service(programme, utilisateur, instance,
                                                               panneau, etape, retenir):
    utilisateur.ecrire_reglages({"fermeture_expliquee": True})
    ancien = utilisateur.reglages_texte()
    if etape == "sonde_en_cours":
        instance.definir_marque(reponse=Reponse.json(
            {"nom": "Exemple Télécom", "icone": "", "icone_deposee": False}, delai_corps=60))
    retenue = retenir(utilisateur)
    inspecteur = Inspecteur()
    lance = programme.lancer(env=inspecteur.env())
    element = panneau.attendre_element()
    try:
        configurer_depuis_la_premiere_page(inspecteur, "portail.exemple.test")
        instance.attendre_requete("/api/v1/marque")
        if retenue:
            retenue.attendre_ecrivain(lance.pid)
        debut = len(utilisateur.journal())
        element.cliquer("Quitter")
        lance.attendre_journal("^quitter$", apres=debut)
        if retenue:
            retenue.liberer()
        assert lance.attendre_fin(10) == 0
    finally:
        if retenue:
            retenue.fermer()
    texte = utilisateur.reglages_texte()
    assert texte == ancien or json.loads(texte)["instance"] == "https://portail.exemple.test", texte
    apres = _apres(utilisateur.messages(), "quitter")
    assert not [m for m in apres if m.startswith(ECHECS_DE_REQUETE)], apres


def test_la_relance_pour_un_autre_portail_ne_journalise_pas_la_requete_qu_elle_interrompt(
        programme, utilisateur, instance, instances, panneau):
    # The brand request of the first portal is still unanswered when the program starts again.
    autre = instances("autre.exemple.test")
    utilisateur.configurer(instance, marque="Exemple Télécom")
    instance.definir_marque(reponse=Reponse.json({"nom": "Lent", "icone": ""}, delai=60))
    inspecteur = Inspecteur()
    lance = programme.lancer(env=inspecteur.env())
    instance.attendre_chargement()
    instance.attendre_requete("/api/v1/marque")

    panneau.attendre_element().cliquer("Changer d'adresse du portail…")
    configurer_depuis_la_premiere_page(inspecteur, "autre.exemple.test")
    with copie_relancee(utilisateur, lance):
        autre.attendre_requete("/api/v1/marque", apres=1)  # the new process's brand refresh
        autre.attendre_chargement()
        apres = _apres(utilisateur.messages(), "changement d'instance : relance")
        assert not [m for m in apres if m.startswith(ECHECS_DE_REQUETE)], apres
