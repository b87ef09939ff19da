"""The phone on GNOME Shell 43 (Debian 12), run headless from Debian's packages
(harnais/gnome.py), started once for this module, the phone natively on Wayland, with
GNOME's own notification server, driven with a pointer of the shell's own seat while another
program's window has the focus: first with the AppIndicator extension (Debian's
gnome-shell-extension-appindicator, as Ubuntu ships it), its tray icon and menu before and
after a change of line status, closing that hides the window, "Ouvrir" clicked in the menu and
a double click on the icon bringing it forward; then the extension turned off (no tray): the
window's own title bar, whose close button minimises, a call's notification in the shell's
message tray with the caller and both buttons, the ringing call taking the window out of the
dock, "Répondre" clicked in the banner answering in the page, `--repondre` and `--refuser`;
`--quitter`; and the same without a tray through Xwayland."""

import json
import subprocess

import pytest

from harnais.attente import DelaiDepasse, attendre
from harnais.gnome import HAUTEUR, LARGEUR, EcranGnome
from harnais.session import bureau_prive

APPEL = {"titre": "Appel de Marie Curie", "corps": "06 12 34 56 78",
         "repondre": "Répondre", "refuser": "Refuser"}
REPONDRE = {"action": "repondre", "type": "action"}
APPINDICATOR = "ubuntu-appindicators@ubuntu.com"
# What a GNOME session tells its programs.
SESSION = {"XDG_CURRENT_DESKTOP": "GNOME"}
# The header bar the phone draws on GNOME, as GNOME's light style: active, inactive.
FONDS_BARRE = {"#ebebeb", "#fafafa"}


@pytest.fixture(scope="module")
def gnome(espace, boucle_glib, tmp_path_factory):
    """gnome-shell on a session bus of this module, which the tests' programs share."""
    with bureau_prive(EcranGnome, boucle_glib, tmp_path_factory.mktemp("gnome"),
                      extensions=(APPINDICATOR,)) as ecran:
        yield ecran


@pytest.fixture(scope="module")
def ecran(gnome):
    return gnome


@pytest.fixture
def bus(gnome):
    return gnome.bus


@pytest.fixture
def autre_fenetre(gnome):
    """Another program's window (zenity, GTK on Wayland), with the focus: the user is looking
    elsewhere."""
    processus = subprocess.Popen(["zenity", "--info", "--text", "Autre programme"],
                                 env=gnome.env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        fenetre = attendre(lambda: next(iter(gnome.fenetres_de(processus.pid)), None), 30,
                           "the zenity window")
        gnome.mettre_devant(fenetre)
        yield fenetre
    finally:
        processus.kill()
        processus.wait()


def _devant(gnome, fenetre, quoi):
    attendre(lambda: gnome.au_premier_plan(fenetre._actuelle()), 10,
             lambda: f"{quoi} (focus {gnome.fenetre_active()}, stacking {gnome.pile()})")


def _geometrie_stable(fenetre):
    """The window's frame once the shell has placed it (it may move it after its first frame)."""
    dernieres = []

    def stable():
        dernieres[:] = [fenetre.etat().geometrie, *dernieres[:1]]
        return dernieres[0] if dernieres[1:] == dernieres[:1] else None
    return attendre(stable, 10, lambda: f"the window at rest (last: {dernieres})", intervalle=0.3)


def _notification(gnome, titre):
    return attendre(lambda: next((n for n in gnome.notifications() if n["titre"] == titre), None),
                    10, f"la notification « {titre} » dans la liste de GNOME")


def _menu(gnome, condition, quoi):
    return attendre(lambda: next((m for m in gnome.icones() if condition(m)), None), 20, quoi)


def test_avec_appindicator_sur_wayland(programme, utilisateur, instance, gnome, autre_fenetre):
    gnome.activer_extension(APPINDICATOR, True)
    gnome.bus.attendre_nom("org.kde.StatusNotifierWatcher")
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    badge = gnome.bus.ecouter("com.canonical.Unity.LauncherEntry", "Update")
    lance = programme.lancer(env=SESSION)
    instance.attendre_chargement()
    fenetre = lance.fenetre()
    fenetre.attendre(lambda e: e.visible, 30, "la fenêtre montrée")
    avant = _menu(gnome, lambda m: "Ouvrir" in m, "l'icône et son menu dans la barre")

    # The extension keeps the menu it built: the changed entries must be told to it.
    assert instance.invoquer("bureau_etat", {"ligne": "pret", "manques": 2,
                                             "en_appel": False}) == (True, None)
    apres = _menu(gnome, lambda m: m != avant and any("manqu" in e for e in m),
                  "le menu à jour après le changement de statut")
    print("menu", avant, apres)
    assert apres[0] != avant[0]
    # The missed calls on the launcher's badge: the signal goes out, though GNOME 43's dash
    # shows no badge (only docks such as Ubuntu's read it).
    attendre(lambda: any(proprietes == {"count": 2, "count-visible": True}
                         for _, _, (_, proprietes) in badge.liste()), 10,
             lambda: f"the badge's update (received: {badge.liste()})")
    lance.capture("gnome-appindicator")

    # With a tray, closing hides the window; "Ouvrir" clicked in the icon's menu brings it back
    # in front of the program that had the focus.
    fenetre.fermer()
    attendre(lambda: not lance.fenetres(), 10, "la fenêtre cachée")
    gnome.mettre_devant(autre_fenetre)
    gnome.cliquer_icone()
    attendre(lambda: gnome.menu_ouvert() == [True], 10, "le menu ouvert d'un clic")
    gnome.cliquer_entree("Ouvrir")
    fenetre = lance.fenetre(30)
    _devant(gnome, fenetre, "la fenêtre devant zenity après « Ouvrir »")

    # Shown behind another program's window, a double click on the icon (the extension's
    # activation, with its token) brings it forward without opening the menu.
    gnome.mettre_devant(autre_fenetre)
    gnome.cliquer_icone(fois=2)
    _devant(gnome, fenetre, "la fenêtre devant zenity après le double clic")
    assert gnome.menu_ouvert() == [False]

    quitter = programme.lancer("--quitter")
    assert quitter.attendre_fin(30) == 0
    assert lance.attendre_fin(30) == 0


def test_sans_barre_sur_wayland(programme, utilisateur, instance, gnome, autre_fenetre):
    gnome.activer_extension(APPINDICATOR, False)
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer(env=SESSION)
    instance.attendre_chargement()
    fenetre = lance.fenetre()
    fenetre.attendre(lambda e: e.visible, 30, "la fenêtre montrée")
    # Title bar and all, below GNOME's top bar and within the screen.
    x, y, largeur, hauteur = _geometrie_stable(fenetre)
    assert x >= 0 and y >= 0 and x + largeur <= LARGEUR and y + hauteur <= HAUTEUR, (
        x, y, largeur, hauteur)
    # The phone's own header bar, not Qt's frame: the window is its 1100 pixels wide with no
    # border around, and its top is in GNOME's header bar colours.
    assert largeur == 1100, fenetre.etat().geometrie
    assert gnome.couleur(x + 40, y + 8) in FONDS_BARRE
    lance.capture("gnome-wayland")
    # Beside a GTK program's own header bar; the phone's, inactive, drawn lighter.
    gnome.mettre_devant(autre_fenetre)
    attendre(lambda: gnome.couleur(x + 40, y + 8) == "#fafafa", 10, "la barre inactive")
    lance.capture("gnome-barre-de-titre")

    # No tray: the close button of its header bar, clicked, minimises to the dash.
    gnome.cliquer(x + largeur - 23, y + 23)
    fenetre.attendre(lambda e: e.minimisee, 10, "la fenêtre minimisée par son bouton")
    gnome.mettre_devant(autre_fenetre)

    assert instance.invoquer("bureau_appel_entrant", APPEL) == (True, None)
    notification = _notification(gnome, APPEL["titre"])
    assert notification["corps"] == APPEL["corps"]
    assert notification["actions"] == ["Répondre", "Refuser"]
    # The ringing call brings the window out of the dash (xdg-shell cannot un-minimise: the
    # phone maps it afresh, and mutter focuses a window as it maps).
    fenetre.attendre(lambda e: e.visible and not e.minimisee, 10, "la fenêtre sortie du dock")

    _devant(gnome, fenetre, "la fenêtre sortie du dock devant zenity")

    # GNOME sends no token with a notification's action: the page answers; the window is in
    # front already.
    try:
        gnome.cliquer_bouton_banniere("Répondre")
    except DelaiDepasse:
        # In long runs GNOME sometimes takes the banner away once the window the call brought
        # out is in front; the call stays in the message list, whose entries have no buttons in
        # GNOME 43. The user answers in the page then; here the notification's own button is
        # pressed, as the banner's would be.
        assert APPEL["titre"] in [n["titre"] for n in gnome.notifications()]
        gnome.invoquer_action(APPEL["titre"], "Répondre")
    lance.attendre_journal("^notification : repondre$")
    assert instance.attendre_evenement(REPONDRE) == REPONDRE
    fenetre.attendre(lambda e: e.visible and not e.minimisee, 10, "la fenêtre montrée")
    assert instance.invoquer("bureau_fin_appel") == (True, None)

    # The desktop entry's actions, as GNOME's dash starts them: a ringing call answered or
    # refused in the page, the window, minimised, shown.
    for action in ("refuser", "repondre"):
        gnome.fermer(fenetre._actuelle())
        fenetre.attendre(lambda e: e.minimisee, 10, "la fenêtre minimisée")
        assert instance.invoquer("bureau_appel_entrant", APPEL) == (True, None)
        _notification(gnome, APPEL["titre"])
        assert programme.lancer(f"--{action}", env=SESSION).attendre_fin(30) == 0
        detail = {"action": action, "type": "action"}
        assert instance.attendre_evenement(detail) == detail
        fenetre.attendre(lambda e: e.visible and not e.minimisee, 10, "la fenêtre montrée")
        assert instance.invoquer("bureau_fin_appel") == (True, None)

    quitter = programme.lancer("--quitter")
    assert quitter.attendre_fin(30) == 0
    assert lance.attendre_fin(30) == 0


def test_sans_barre_sur_xwayland(programme, utilisateur, instance, gnome):
    """The phone through Xwayland (xcb), minimised without a tray: a ringing call takes it out
    of the dash without a focus request in its own name, and the call's banner is shown."""
    gnome.activer_extension(APPINDICATOR, False)
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer(env={"QT_QPA_PLATFORM": "xcb", "WAYLAND_DISPLAY": None,
                                  **gnome.x11()})
    instance.attendre_chargement()
    fenetre = lance.fenetre()
    fenetre.attendre(lambda e: e.visible, 30, "la fenêtre montrée")
    fenetre.fermer()
    fenetre.attendre(lambda e: e.minimisee, 10, "la fenêtre minimisée")

    assert instance.invoquer("bureau_appel_entrant", APPEL) == (True, None)
    _notification(gnome, APPEL["titre"])
    fenetre.attendre(lambda e: e.visible and not e.minimisee, 10, "la fenêtre sortie du dock")
    attendre(lambda: gnome.evaluer("Main.messageTray._notification?.title ?? null")
             == APPEL["titre"], 15, "la bannière de l'appel à l'écran")
    # No "… is ready" notice of a refused focus request in its place.
    assert set(json.loads(gnome.evaluer(
        "JSON.stringify(Main.messageTray.getSources().map(s => s.title))"))) == {
            "fr.telephone.bureau"}

    quitter = programme.lancer("--quitter", env={"QT_QPA_PLATFORM": "xcb",
                                                 "WAYLAND_DISPLAY": None, **gnome.x11()})
    assert quitter.attendre_fin(30) == 0
    assert lance.attendre_fin(30) == 0
