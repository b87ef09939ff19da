"""The window comes forward when the user asked for it, under a window manager that prevents focus
stealing: metacity (GNOME's window manager before mutter, with the same rule) activates a window
only in the name of a user action newer than the user's last one. The user's action reaches the
phone as a token: a launcher's startup id (DESKTOP_STARTUP_ID, ending in "_TIME" and the X time
of the click that launched), or the one a notification server sends before the action pressed.
(On X11, metacity also lets Qt's own request through when the program saw a recent event, so
these tests show the token's road, not a refusal without it.) Requests to the window manager
are read as it receives them: client messages on the root window."""

import time

import pytest

from harnais.affichage import Ecran, MessagesRacine

APPEL = {"titre": "Appel de Marie Curie", "corps": "06 12 34 56 78",
         "repondre": "Répondre", "refuser": "Refuser"}


@pytest.fixture(scope="module")
def ecran(espace, tmp_path_factory):
    """Xvfb with metacity instead of the session's openbox, for this module's tests."""
    ecran = Ecran(tmp_path_factory.mktemp("ecran-metacity"),
                  gestionnaire=("metacity", "--sm-disable", "--no-composite"))
    yield ecran
    ecran.arreter()


def _softphone(programme, utilisateur, instance):
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
    instance.attendre_chargement()
    return lance, lance.fenetre()


def _clic_ailleurs(autre_fenetre, ecran):
    """The user clicks in another program: the window manager notes the time of that action.
    Returns the X time right after it."""
    autre_fenetre.cliquer_au_centre()
    autre_fenetre.attendre(lambda e: e.active, 10, "l'autre programme actif")
    return ecran.temps_serveur()


def test_un_lien_tel_ouvert_par_le_bureau_amene_la_fenetre_devant(
        programme, utilisateur, instance, autre_fenetre, ecran):
    lance, fenetre = _softphone(programme, utilisateur, instance)
    temps = _clic_ailleurs(autre_fenetre, ecran)
    # The desktop opens the link with our desktop entry, as a click in a browser or a mail would.
    second = programme.lancer("tel:+33123456789",
                              env={"DESKTOP_STARTUP_ID": f"lanceur-de-test-1_TIME{temps}"})
    assert second.attendre_fin(30) == 0
    lance.attendre_journal("^lien d'appel reçu")
    fenetre.attendre(lambda e: e.visible and e.active, 10, "la fenêtre active")


def test_le_bouton_repondre_amene_la_fenetre_devant(programme, utilisateur, instance,
                                                     notifications, autre_fenetre, ecran):
    lance, fenetre = _softphone(programme, utilisateur, instance)
    fenetre.fermer()
    fenetre.attendre(lambda e: not e.visible, 10, "la fenêtre cachée")
    assert instance.invoquer("bureau_appel_entrant", APPEL) == (True, None)
    notification = notifications.attendre_notification()
    # A call shows the hidden window without taking the focus from what the user is doing.
    temps = _clic_ailleurs(autre_fenetre, ecran)

    notifications.invoquer_action(notification.id, "repondre",
                                  jeton=f"serveur-de-notifications-1_TIME{temps}")
    lance.attendre_journal("^notification : repondre$")
    fenetre.attendre(lambda e: e.visible and e.active, 10, "la fenêtre active")


def test_la_touche_repondre_amene_la_fenetre_devant(programme, utilisateur, instance,
                                                     notifications, autre_fenetre, ecran):
    """A key bound to --repondre (a desktop shortcut launches it with its startup id)."""
    lance, fenetre = _softphone(programme, utilisateur, instance)
    fenetre.fermer()
    fenetre.attendre(lambda e: not e.visible, 10, "la fenêtre cachée")
    assert instance.invoquer("bureau_appel_entrant", APPEL) == (True, None)
    notification = notifications.attendre_notification()
    temps = _clic_ailleurs(autre_fenetre, ecran)

    second = programme.lancer("--repondre",
                              env={"DESKTOP_STARTUP_ID": f"raccourci-de-test-1_TIME{temps}"})
    assert second.attendre_fin(30) == 0
    lance.attendre_journal("^commande : repondre$")
    assert instance.attendre_evenement({"action": "repondre", "type": "action"})
    notifications.attendre_fermeture_demandee(notification.id)
    fenetre.attendre(lambda e: e.visible and e.active, 10, "la fenêtre active")


def test_un_jeton_plus_ancien_que_la_derniere_action_dans_la_fenetre_cede_au_temps_de_qt(
        programme, utilisateur, instance, autre_fenetre, ecran):
    """A panel's token stamped with another clock (GNOME's, through Xwayland) is older than what
    the user last did in our window: asked with it, the request is refused as focus stealing."""
    lance, fenetre = _softphone(programme, utilisateur, instance)
    ancien = ecran.temps_serveur()
    fenetre.cliquer_au_centre()
    fenetre.attendre(lambda e: e.active, 10, "la fenêtre active")
    _clic_ailleurs(autre_fenetre, ecran)
    messages = MessagesRacine(ecran)
    try:
        second = programme.lancer("tel:+33123456789",
                                  env={"DESKTOP_STARTUP_ID": f"panneau-de-test-1_TIME{ancien}"})
        assert second.attendre_fin(30) == 0
        lance.attendre_journal("^lien d'appel reçu")
        fenetre.attendre(lambda e: e.visible and e.active, 10, "la fenêtre active")
        temps = [donnees[1] for _, donnees in messages.recus("_NET_ACTIVE_WINDOW")]
    finally:
        messages.arreter()
    assert temps and ancien not in temps, (ancien, temps)


def test_sans_barre_ni_jeton_un_appel_sort_la_fenetre_du_dock_sans_demander_le_focus(
        programme, utilisateur, instance, notifications, ecran):
    """No tray, the window minimised: a ringing call has no user action behind it. A focus
    request in our own name would be refused, and GNOME makes a "… is ready" notification of the
    refusal that takes the call's banner away: the window comes out of the dock, and
    "Répondre", which brings the user's token, brings it forward."""
    lance, fenetre = _softphone(programme, utilisateur, instance)
    fenetre.minimiser()
    fenetre.attendre(lambda e: e.minimisee, 10, "la fenêtre minimisée")
    messages = MessagesRacine(ecran)
    try:
        assert instance.invoquer("bureau_appel_entrant", APPEL) == (True, None)
        notification = notifications.attendre_notification()
        assert (notification.summary, notification.body) == (APPEL["titre"], APPEL["corps"])
        # The window asks for attention; in plain view, metacity (as mutter) does not mark it.
        fenetre.attendre(lambda e: e.visible and not e.minimisee, 10, "la fenêtre montrée")
        time.sleep(1)  # Qt sends a deferred request once the window is mapped
        assert messages.recus("_NET_ACTIVE_WINDOW") == []

        temps = ecran.temps_serveur()
        notifications.invoquer_action(notification.id, "repondre",
                                      jeton=f"serveur-de-notifications-1_TIME{temps}")
        lance.attendre_journal("^notification : repondre$")
        fenetre.attendre(lambda e: e.visible and e.active, 10, "la fenêtre active")
        assert [donnees[1] for _, donnees in messages.recus("_NET_ACTIVE_WINDOW")] == [temps]
    finally:
        messages.arreter()
