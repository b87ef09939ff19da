"""Closing the window hides it in the notification area; the first close ever says so once."""

import pytest

from harnais.instance import Reponse

EXPLICATION = ("Le téléphone reste ouvert dans la zone de notification pour recevoir vos appels. "
               "Menu de l'icône \u203a Quitter pour le fermer.")


@pytest.mark.parametrize("marque, titre", [(None, "Téléphone"), ("Exemple Télécom", "Exemple Télécom")])
def test_la_premiere_fermeture_cache_la_fenetre_et_s_explique_une_fois(
        programme, utilisateur, instance, notifications, marque, titre):
    utilisateur.configurer(instance, marque=marque)
    # No brand from the instance either: the settings keep what the test wrote.
    instance.definir_marque(reponse=Reponse(404, b"introuvable"))
    lance = programme.lancer()
    fenetre = lance.fenetre()
    instance.attendre_chargement()
    instance.attendre_requete("/api/v1/marque")

    fenetre.fermer()
    fenetre.attendre(lambda e: not e.visible, 30, "la fenêtre cachée")
    explication = notifications.attendre_notification()
    assert (explication.summary, explication.body) == (titre, EXPLICATION)
    assert utilisateur.attendre_reglages(lambda r: r["fermeture_expliquee"] is True)["marque"] == marque
    assert lance.en_cours()

    # A later launch brings the window back, with the page as it was.
    assert programme.lancer().attendre_fin(30) == 0
    fenetre.attendre(lambda e: e.visible, 30, "la fenêtre revenue")
    fenetre.fermer()
    fenetre.attendre(lambda e: not e.visible, 30, "la fenêtre cachée de nouveau")
    # A notification asked for after the second close arrives after anything that close sent.
    assert instance.invoquer("bureau_essai_notification", {"titre": "Essai", "corps": "après"}) == (
        True, None)
    notifications.attendre_notification(lambda n: n.summary == "Essai")
    assert [n.summary for n in notifications.notifications()] == [titre, "Essai"]
    assert len(instance.chargements()) == 1
    assert lance.en_cours()


def test_la_fermeture_de_la_premiere_page_ne_quitte_pas(programme, utilisateur, notifications):
    lance = programme.lancer()
    fenetre = lance.fenetre()
    fenetre.attendre(lambda e: e.titre == "Téléphone", 60, "la première page")
    fenetre.fermer()
    fenetre.attendre(lambda e: not e.visible, 30, "la fenêtre cachée")
    explication = notifications.attendre_notification()
    assert (explication.summary, explication.body) == ("Téléphone", EXPLICATION)
    assert utilisateur.attendre_reglages(lambda r: r["fermeture_expliquee"] is True)["instance"] is None
    assert lance.en_cours()


def test_quitter_pendant_une_requete_sans_reponse_termine_le_programme(programme, utilisateur,
                                                                       instance, panneau):
    # The brand request started at launch gets no answer for a minute: quitting must not wait
    # for it, nor lose the brand already stored.
    utilisateur.configurer(instance, marque="Exemple Télécom")
    instance.definir_marque(reponse=Reponse.json({"nom": "Lent", "icone": ""}, delai=60))
    lance = programme.lancer("--minimise")
    instance.attendre_chargement()
    instance.attendre_requete("/api/v1/marque")

    panneau.attendre_element().cliquer("Quitter")
    assert lance.attendre_fin(10) == 0
    messages = utilisateur.messages()
    # The request that quitting ended is no failure: nothing about it follows "quitter".
    assert messages[messages.index("quitter") + 1:] == [], messages
    assert utilisateur.reglages()["marque"] == "Exemple Télécom"
