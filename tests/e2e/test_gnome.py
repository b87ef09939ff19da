"""The phone on GNOME Shell 43 (Debian 12), run headless from Debian's packages
(harnais/gnome.py), started once for this module, the phone natively on Wayland, with
GNOME's own notification server: first with the AppIndicator extension (Debian's
gnome-shell-extension-appindicator, as Ubuntu ships it), its tray icon and menu before and
after a change of line status, closing that hides the window, "Ouvrir" in the menu; then the
extension turned off (no tray): closing minimises, a call's notification in the shell's message
tray with the caller and both buttons, the ringing call taking the window out of the dock,
"Répondre" answering in the page; `--quitter`; and the same without a tray through Xwayland."""

import pathlib
import shutil
import tempfile

import pytest

from harnais.attente import attendre
from harnais.bus import BusPrive
from harnais.gnome import HAUTEUR, LARGEUR, EcranGnome

APPEL = {"titre": "Appel de Marie Curie", "corps": "06 12 34 56 78",
         "repondre": "Répondre", "refuser": "Refuser"}
REPONDRE = {"action": "repondre", "type": "action"}
APPINDICATOR = "ubuntu-appindicators@ubuntu.com"


@pytest.fixture(scope="module")
def gnome(espace, boucle_glib, tmp_path_factory):
    """gnome-shell on a session bus of this module, which the tests' programs share."""
    dossier = pathlib.Path(tempfile.mkdtemp(prefix="bus-", dir="/tmp"))
    bus = BusPrive(dossier, boucle_glib, tous_utilisateurs=True)
    try:
        ecran = EcranGnome(tmp_path_factory.mktemp("gnome"), bus, extensions=(APPINDICATOR,))
    except BaseException:
        bus.arreter()
        shutil.rmtree(dossier, ignore_errors=True)
        raise
    yield ecran
    ecran.arreter()
    bus.arreter()
    shutil.rmtree(dossier, ignore_errors=True)


@pytest.fixture(scope="module")
def ecran(gnome):
    return gnome


@pytest.fixture
def bus(gnome):
    return gnome.bus


def _notification(gnome, titre):
    return attendre(lambda: next((n for n in gnome.notifications() if n["titre"] == titre), None),
                    10, f"la notification « {titre} » dans la liste de GNOME")


def _menu(gnome, condition, quoi):
    return attendre(lambda: next((m for m in gnome.icones() if condition(m)), None), 20, quoi)


def test_avec_appindicator_sur_wayland(programme, utilisateur, instance, gnome):
    gnome.activer_extension(APPINDICATOR, True)
    gnome.bus.attendre_nom("org.kde.StatusNotifierWatcher")
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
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
    lance.capture("gnome-appindicator")

    # With a tray, closing hides the window; "Ouvrir" brings it back.
    fenetre.fermer()
    attendre(lambda: not lance.fenetres(), 10, "la fenêtre cachée")
    gnome.choisir("Ouvrir")
    lance.fenetre(30).attendre(lambda e: e.visible, 10, "la fenêtre revenue")

    quitter = programme.lancer("--quitter")
    assert quitter.attendre_fin(30) == 0
    assert lance.attendre_fin(30) == 0


def test_sans_barre_sur_wayland(programme, utilisateur, instance, gnome):
    gnome.activer_extension(APPINDICATOR, False)
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
    instance.attendre_chargement()
    fenetre = lance.fenetre()
    # Started without a launcher's token, the window is shown without the focus.
    fenetre.attendre(lambda e: e.visible, 30, "la fenêtre montrée")
    lance.capture("gnome-wayland")
    # Title bar and all, below GNOME's top bar and within the screen.
    x, y, largeur, hauteur = fenetre.etat().geometrie
    assert x >= 0 and y >= 0 and x + largeur <= LARGEUR and y + hauteur <= HAUTEUR, (
        x, y, largeur, hauteur)

    # No tray: closing minimises, to the dash.
    fenetre.fermer()
    fenetre.attendre(lambda e: e.minimisee, 10, "la fenêtre minimisée")

    assert instance.invoquer("bureau_appel_entrant", APPEL) == (True, None)
    notification = _notification(gnome, APPEL["titre"])
    assert notification["corps"] == APPEL["corps"]
    assert notification["actions"] == ["Répondre", "Refuser"]
    # The ringing call brings the window out of the dash (xdg-shell cannot un-minimise: the
    # phone maps it afresh).
    fenetre.attendre(lambda e: e.visible and not e.minimisee, 10, "la fenêtre sortie du dock")

    gnome.invoquer_action(APPEL["titre"], "Répondre")
    lance.attendre_journal("^notification : repondre$")
    assert instance.attendre_evenement(REPONDRE) == REPONDRE
    fenetre.attendre(lambda e: e.visible and not e.minimisee, 10, "la fenêtre montrée")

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
    assert gnome.evaluer("JSON.stringify(Main.messageTray.getSources().map(s => s.title))") \
        == '["fr.telephone.bureau"]'

    quitter = programme.lancer("--quitter", env={"QT_QPA_PLATFORM": "xcb",
                                                 "WAYLAND_DISPLAY": None, **gnome.x11()})
    assert quitter.attendre_fin(30) == 0
    assert lance.attendre_fin(30) == 0
