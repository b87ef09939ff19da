"""Closing the window hides it in the notification area, or minimises it to the dock or task bar
when no panel shows the tray icon; the first close ever says so once. The desktop entry's actions
reach the running copy through a second launch."""

import configparser
import pathlib
import shlex

import pytest

from harnais.instance import Reponse

EXPLICATION = ("Le téléphone reste ouvert dans la zone de notification pour recevoir vos appels. "
               "Menu de l'icône \u203a Quitter pour le fermer.")
EXPLICATION_SANS_ZONE = ("Le téléphone reste ouvert, réduit dans le dock ou la barre des tâches, pour "
                         "recevoir vos appels. Clic droit sur son icône \u203a Quitter pour le fermer.")
ZONE_AFFICHEE = "^zone de notification affichée$"
ZONE_ABSENTE = "^zone de notification absente$"


ENTREE_BUREAU = pathlib.Path(__file__).resolve().parents[2] / "paquet" / "application.desktop.in"


def _actions_du_bureau():
    """The desktop entry's actions as the desktop runs them: {action: arguments after the
    program}, read from the entry that the package installs."""
    entree = configparser.ConfigParser(interpolation=None)
    entree.optionxform = str
    entree.read(ENTREE_BUREAU, encoding="utf-8")
    actions = {}
    for action in filter(None, entree["Desktop Entry"]["Actions"].split(";")):
        programme, *arguments = shlex.split(entree[f"Desktop Action {action}"]["Exec"])
        assert programme == "telephone-bureau"
        actions[action] = arguments
    return actions


def _cachee(e):
    return e.existe and not e.visible and not e.minimisee


def _reduite(e):
    return e.existe and e.minimisee


@pytest.mark.parametrize("marque, titre", [(None, "Téléphone"), ("Exemple Télécom", "Exemple Télécom")])
def test_la_premiere_fermeture_cache_la_fenetre_et_s_explique_une_fois(
        programme, utilisateur, instance, notifications, panneau, marque, titre):
    utilisateur.configurer(instance, marque=marque)
    # No brand from the instance either: the settings keep what the test wrote.
    instance.definir_marque(reponse=Reponse(404, b"introuvable"))
    lance = programme.lancer()
    fenetre = lance.fenetre()
    instance.attendre_chargement()
    instance.attendre_requete("/api/v1/marque")
    lance.attendre_journal(ZONE_AFFICHEE)

    fenetre.fermer()
    fenetre.attendre(_cachee, 30, "la fenêtre cachée")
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


def test_la_fermeture_de_la_premiere_page_ne_quitte_pas(programme, utilisateur, notifications,
                                                        panneau):
    lance = programme.lancer()
    fenetre = lance.fenetre()
    fenetre.attendre(lambda e: e.titre == "Téléphone", 60, "la première page")
    lance.attendre_journal(ZONE_AFFICHEE)
    fenetre.fermer()
    fenetre.attendre(_cachee, 30, "la fenêtre cachée")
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


@pytest.mark.parametrize("panneau_sans_hote", [False, True], ids=["sans_veilleur", "veilleur_sans_hote"])
def test_sans_panneau_la_fermeture_reduit_la_fenetre_et_le_dit(
        programme, utilisateur, instance, notifications, panneau_differe, panneau_sans_hote):
    # GNOME without an extension: no StatusNotifierWatcher, or one without a host.
    if panneau_sans_hote:
        panneau_differe.hote = False
        panneau_differe.demarrer()
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer()
    fenetre = lance.fenetre()
    instance.attendre_chargement()
    if panneau_sans_hote:
        panneau_differe.attendre_element()

    fenetre.fermer()
    fenetre.attendre(_reduite, 30, "la fenêtre réduite dans la barre des tâches")
    explication = notifications.attendre_notification()
    assert (explication.summary, explication.body) == ("Exemple Télécom", EXPLICATION_SANS_ZONE)
    assert ZONE_AFFICHEE[1:-1] not in utilisateur.messages()
    assert lance.en_cours()
    # The dock's click brings it back, with the page as it was.
    fenetre.activer()
    fenetre.attendre(lambda e: e.visible and not e.minimisee, 30, "la fenêtre revenue")
    assert len(instance.chargements()) == 1


def test_lance_reduit_sans_panneau_la_fenetre_est_dans_la_barre_des_taches(
        programme, utilisateur, instance, panneau_differe):
    # Started at sign-in (--minimise) on a desktop that shows no tray icon.
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer("--minimise")
    instance.attendre_chargement()
    fenetre = lance.fenetre(30, visible=False)
    fenetre.attendre(_reduite, 30, "la fenêtre réduite dans la barre des tâches")
    fenetre.activer()
    fenetre.attendre(lambda e: e.visible and not e.minimisee, 30, "la fenêtre revenue")


def test_la_fermeture_suit_le_panneau_qui_arrive_et_s_en_va(programme, utilisateur, instance,
                                                             notifications, panneau_differe):
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer()
    fenetre = lance.fenetre()
    instance.attendre_chargement()

    # A panel without a host (the extension off), then its host, then the host leaves, then the
    # whole panel comes back with its host and goes away.
    panneau_differe.hote = False
    etapes = [
        (lambda: panneau_differe.demarrer(), None, _reduite),
        (lambda: panneau_differe.definir_hote(True), ZONE_AFFICHEE, _cachee),
        (lambda: panneau_differe.definir_hote(False), ZONE_ABSENTE, _reduite),
        (lambda: (panneau_differe.arreter(), panneau_differe.definir_hote(True),
                  panneau_differe.demarrer()), ZONE_AFFICHEE, _cachee),
        (lambda: panneau_differe.arreter(), ZONE_ABSENTE, _reduite),
    ]
    for changer, ligne, attendue in etapes:
        avant = len(utilisateur.journal())
        changer()
        if ligne:
            lance.attendre_journal(ligne, apres=avant)
        else:
            panneau_differe.attendre_element()
        if ligne == ZONE_ABSENTE:
            # Hidden in the panel that went away, the window comes to the task bar.
            fenetre.attendre(_reduite, 30, "la fenêtre passée dans la barre des tâches")
        # A later launch brings the window back from either place.
        assert programme.lancer().attendre_fin(30) == 0
        fenetre.attendre(lambda e: e.visible and not e.minimisee, 30, "la fenêtre montrée")
        fenetre.fermer()
        fenetre.attendre(attendue, 30, attendue.__name__)
    assert [n.summary for n in notifications.notifications()] == ["Exemple Télécom"]
    assert lance.en_cours()


def test_les_actions_du_bureau_passent_par_un_second_lancement(programme, utilisateur, instance,
                                                               panneau):
    utilisateur.configurer(instance)
    lance = programme.lancer("--minimise")
    instance.attendre_chargement()
    panneau.attendre_element()

    actions = _actions_du_bureau()
    assert sorted(actions) == ["portail", "quitter", "refuser", "repondre"]

    # "Changer d'adresse du portail…": the window comes, at the set-up page.
    assert programme.lancer(*actions["portail"]).attendre_fin(30) == 0
    # The window is made when first shown: its title is the page's, and the softphone's page
    # ("Softphone de test") was loaded before.
    fenetre = lance.fenetre(30)
    fenetre.attendre(lambda e: e.visible and e.titre == "Téléphone", 30, "la page du portail")

    # "Quitter": the running copy ends as from its tray menu.
    assert programme.lancer(*actions["quitter"]).attendre_fin(30) == 0
    assert lance.attendre_fin(30) == 0
    assert "quitter" in utilisateur.messages()

    # With no copy running, "Quitter" starts nothing.
    seul = programme.lancer(*actions["quitter"])
    assert seul.attendre_fin(30) == 0
    assert not seul.fenetres()
