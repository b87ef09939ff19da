"""The program on Wayland, through Qt's own Wayland platform, on a real compositor: sway on its
headless backend (harnais/wayland.py), started once for this module in the test namespaces.
Start-up, the window hidden to the notification area and brought back by a second launch or
the tray icon, an incoming call answered from the notification, a call while the window is on
another workspace."""

import pytest

from harnais.attente import attendre
from harnais.devtools import Inspecteur
from harnais.png import Image
from harnais.wayland import EcranWayland

IDENTIFIANT = "fr.telephone.bureau"  # the desktop entry's name, the Wayland app_id
APPEL = {"titre": "Appel de Marie Curie", "corps": "06 12 34 56 78\nStandard",
         "repondre": "Répondre", "refuser": "Refuser"}
REPONDRE = {"action": "repondre", "type": "action"}


@pytest.fixture(scope="module")
def ecran(espace, tmp_path_factory):
    """sway instead of the session's Xvfb: every program of this module runs on Wayland."""
    ecran = EcranWayland(tmp_path_factory.mktemp("sway"))
    yield ecran
    ecran.arreter()


def _softphone(programme, utilisateur, instance, *arguments):
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer(*arguments)
    instance.attendre_chargement()
    return lance


def _sans_fenetre(lance):
    """A hidden Wayland window has no surface: it leaves the compositor's tree."""
    attendre(lambda: not lance.fenetres(), 30, "la fenêtre cachée")


def _peinte(lance, fenetre, nom):
    """Waits until most of the window's area on screen is painted (not sway's black)."""
    def peinte():
        x, y, largeur, hauteur = fenetre.etat().geometrie
        image = Image.lire(lance.capture(nom)).recadrer(x, y, largeur, hauteur)
        couleurs = image.couleurs()
        peints = sum(n for couleur, n in couleurs.items() if couleur[:3] != (0, 0, 0))
        return len(couleurs) > 2 and peints > largeur * hauteur // 2
    attendre(peinte, 60, "la fenêtre peinte à l'écran")


def test_le_premier_lancement_s_ouvre_sur_wayland_le_champ_d_adresse_au_clavier(
        programme, utilisateur, ecran, dossier_rapport):
    inspecteur = Inspecteur()
    lance = programme.lancer(env=inspecteur.env())
    fenetre = lance.fenetre()
    etat = fenetre.attendre(lambda e: e.titre == "Téléphone" and e.active, 60,
                            "la première page, au premier plan")
    assert etat.visible and not etat.attention
    vue = ecran.vue(fenetre.id)
    # A native Wayland window (no X server here), named as the desktop entry.
    assert (vue["shell"], vue["app_id"]) == ("xdg_shell", IDENTIFIANT)
    page = inspecteur.attendre_chargement("coque://local/index.html")
    # The address field has the keyboard focus: the text input of Qt's Wayland client is live
    # (on a compositor without a seat, Qt 6.4 crashes right here).
    attendre(lambda: inspecteur.evaluer(page, "document.hasFocus()"), 30, "le focus dans la page")
    assert inspecteur.evaluer(page, "document.activeElement.tagName") == "INPUT"
    _peinte(lance, fenetre, "premiere-page")
    assert (dossier_rapport / "premiere-page.png").stat().st_size > 0
    lance.attendre_journal(r"^démarrage ")
    assert utilisateur.messages()[0] == "démarrage 0.1.0 (linux), instance à saisir"
    assert lance.en_cours()


def test_fermee_la_fenetre_va_dans_la_zone_et_un_second_lancement_ou_l_icone_la_ramene(
        programme, utilisateur, instance, notifications, panneau):
    lance = _softphone(programme, utilisateur, instance)
    fenetre = lance.fenetre()
    fenetre.attendre(lambda e: e.visible and e.active, 30, "la fenêtre au premier plan")
    lance.attendre_journal("^zone de notification affichée$")

    fenetre.fermer()
    _sans_fenetre(lance)
    assert lance.en_cours()

    assert programme.lancer().attendre_fin(30) == 0
    # sway focuses a window as it maps it: the window comes back in front.
    fenetre = lance.fenetre(30)
    fenetre.attendre(lambda e: e.visible and e.active, 10, "la fenêtre revenue devant")

    # Hidden again, the tray icon's left click shows it.
    fenetre.fermer()
    _sans_fenetre(lance)
    panneau.attendre_element().activer()
    lance.fenetre(30).attendre(lambda e: e.visible and e.active, 10, "la fenêtre montrée")
    assert len(instance.chargements()) == 1  # shown as it was, not reloaded
    assert lance.en_cours()


def test_un_appel_montre_la_fenetre_et_la_reponse_depuis_la_notification_aussi(
        programme, utilisateur, instance, notifications, panneau):
    lance = _softphone(programme, utilisateur, instance, "--minimise")
    assert lance.fenetres() == []

    assert instance.invoquer("bureau_appel_entrant", APPEL) == (True, None)
    fenetre = lance.fenetre(30)
    fenetre.attendre(lambda e: e.visible and e.active, 10, "la fenêtre au premier plan")
    notification = notifications.attendre_notification()
    assert (notification.summary, notification.body) == (APPEL["titre"], APPEL["corps"])
    lance.attendre_journal("^notification d'appel affichée$")

    # The user closes the window and answers from the notification's button.
    fenetre.fermer()
    _sans_fenetre(lance)
    avant = len(utilisateur.journal())
    notifications.invoquer_action(notification.id, "repondre")
    lance.attendre_journal("^notification : repondre$", apres=avant)
    notifications.attendre_fermeture_demandee(notification.id)
    assert instance.attendre_evenement(REPONDRE) == REPONDRE
    lance.fenetre(30).attendre(lambda e: e.visible and e.active and not e.attention, 10,
                               "la fenêtre montrée pour l'appel")


def test_sur_un_autre_espace_de_travail_la_fenetre_perd_le_focus_et_l_appel_notifie(
        programme, utilisateur, instance, notifications, panneau, ecran):
    lance = _softphone(programme, utilisateur, instance)
    fenetre = lance.fenetre()
    fenetre.attendre(lambda e: e.active, 30, "la fenêtre au premier plan")
    ecran.espace_de_travail("2")
    try:
        fenetre.attendre(lambda e: not e.visible and not e.active, 10, "la fenêtre hors de vue")
        # Qt learns it from the compositor's configure (no "activated" state any more).
        attendre(lambda: instance.executer_script("return !document.hasFocus()"), 10,
                 "la fenêtre du programme inactive")
        assert instance.invoquer("bureau_appel_entrant", APPEL) == (True, None)
        notification = notifications.attendre_notification()
        assert notification.summary == APPEL["titre"]
        lance.attendre_journal("^notification d'appel affichée$")
        # What the compositor allows without an activation token: the window stays where it is.
        assert not fenetre.etat().visible
    finally:
        ecran.espace_de_travail("1")
