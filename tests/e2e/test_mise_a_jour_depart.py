"""Quitting while the first look for a new version waits for the update server: the request that
quitting ends is no failure, so nothing follows "quitter" in the log. A module of its own: the
update server of test_mise_a_jour.py holds the server's name for that whole module."""

import pytest

from harnais.installation import installation_utilisateur
from harnais.instance import Reponse
from harnais.programme import Programme
from test_mise_a_jour import BASCULE, CHEMIN_MANIFESTE, ESSAI, SERVEUR_MAJ


def test_quitter_pendant_la_recherche_ne_laisse_aucune_ligne(programme, ecran, utilisateur,
                                                              panneau, instances, dossier_rapport):
    # The manifest is held back and the user quits while the first look waits for it. The
    # request that quitting ends is no failure.
    if not ESSAI.is_file():
        pytest.fail(f"programme d'essai absent : {ESSAI} (construisez la cible "
                    "telephone-bureau-essai)")
    serveur = instances(SERVEUR_MAJ)
    serveur.definir(CHEMIN_MANIFESTE, Reponse.json({"version": "0.1.0"}, delai=120))
    copie = installation_utilisateur(programme.dossier / "installation", ESSAI, BASCULE)
    lance = Programme(copie, ("--minimise",), programme.env(None, None),
                      programme.dossier / "essai", ecran, utilisateur, dossier_rapport)
    programme.lances.append(lance)  # stopped after the test like the others
    serveur.attendre_requete(CHEMIN_MANIFESTE, 60)
    panneau.attendre_element().cliquer("Quitter")
    assert lance.attendre_fin(10) == 0
    messages = utilisateur.messages()
    assert messages[messages.index("quitter") + 1:] == [], messages
