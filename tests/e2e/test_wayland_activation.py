"""On Wayland a window comes forward only when the compositor agrees, and a launcher's
activation token (XDG_ACTIVATION_TOKEN) is what makes it agree. Here sway maps the phone on
workspace 2 while 1 is shown (as a desktop that keeps a new window from taking the focus) and
grants activation requests that carry a valid token."""

import pytest

from harnais.wayland import EcranWayland

IDENTIFIANT = "fr.telephone.bureau"


@pytest.fixture(scope="module")
def ecran(espace, tmp_path_factory):
    ecran = EcranWayland(tmp_path_factory.mktemp("sway"), reglages=(
        f'assign [app_id="{IDENTIFIANT}"] workspace 2', "focus_on_window_activation focus"))
    yield ecran
    ecran.arreter()


# Qt 6.4 uses XDG_ACTIVATION_TOKEN only in an activation request, which it makes by itself only
# for a window that already has the focus: the program asks for one once the window is drawn.
@pytest.mark.parametrize("par_un_lanceur", [True, False])
def test_le_jeton_du_lanceur_amene_la_fenetre_devant(programme, utilisateur, instance, ecran,
                                                      par_un_lanceur):
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    env = {"XDG_ACTIVATION_TOKEN": ecran.jeton_activation(IDENTIFIANT)} if par_un_lanceur else {}
    lance = programme.lancer(env=env)
    fenetre = lance.fenetre(visible=False)
    instance.attendre_chargement()
    try:
        if par_un_lanceur:
            fenetre.attendre(lambda e: e.visible and e.active, 10, "la fenêtre venue devant")
        else:
            # Without a token the window stays where the desktop put it.
            etat = fenetre.attendre(lambda e: e.titre == "Softphone de test", 30, "la page")
            assert not etat.visible and not etat.active
            assert ecran.vue(fenetre.id)["espace"] == "2"
    finally:
        ecran.espace_de_travail("1")


@pytest.mark.parametrize("jeton", [True, False], ids=["avec_jeton", "sans_jeton"])
def test_un_second_lancement_amene_la_fenetre_devant_avec_son_jeton(
        programme, utilisateur, instance, ecran, jeton):
    """A tel: link opened through the desktop while the phone runs out of sight: the second
    launch hands its launcher's token over, and the running copy's window comes forward with it."""
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
    fenetre = lance.fenetre(visible=False)
    instance.attendre_chargement()
    try:
        fenetre.attendre(lambda e: e.titre == "Softphone de test", 30, "la page")
        assert not fenetre.etat().active
        env = {"XDG_ACTIVATION_TOKEN": ecran.jeton_activation(IDENTIFIANT)} if jeton else {}
        assert programme.lancer("tel:+33123456789", env=env).attendre_fin(30) == 0
        lance.attendre_journal("^lien d'appel reçu")
        if jeton:
            fenetre.attendre(lambda e: e.visible and e.active, 10, "la fenêtre venue devant")
        else:
            etat = fenetre.attendre(lambda e: e.attention or not e.active, 10, "la fenêtre")
            assert not etat.active
    finally:
        ecran.espace_de_travail("1")


@pytest.mark.parametrize("option, jeton", [("--repondre", True), ("--refuser", False)])
def test_repondre_depuis_le_clavier_amene_la_fenetre_devant_avec_le_jeton(
        programme, utilisateur, instance, notifications, ecran, option, jeton):
    """A key bound to --repondre or --refuser while a call rings and the phone is out of sight:
    the page gets the action, and the window comes forward with the launcher's token."""
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
    fenetre = lance.fenetre(visible=False)
    instance.attendre_chargement()
    try:
        fenetre.attendre(lambda e: e.titre == "Softphone de test", 30, "la page")
        assert instance.invoquer("bureau_appel_entrant", {
            "titre": "Appel", "corps": "Marie", "repondre": "Répondre",
            "refuser": "Refuser"}) == (True, None)
        notification = notifications.attendre_notification()
        assert not fenetre.etat().active
        env = {"XDG_ACTIVATION_TOKEN": ecran.jeton_activation(IDENTIFIANT)} if jeton else {}
        assert programme.lancer(option, env=env).attendre_fin(30) == 0
        detail = {"action": option[2:], "type": "action"}
        assert instance.attendre_evenement(detail) == detail
        notifications.attendre_fermeture_demandee(notification.id)
        if jeton:
            fenetre.attendre(lambda e: e.visible and e.active, 10, "la fenêtre venue devant")
        else:
            etat = fenetre.attendre(lambda e: e.attention or not e.active, 10, "la fenêtre")
            assert not etat.active
    finally:
        ecran.espace_de_travail("1")
