"""The phone on KDE Plasma 5.27 (Debian 12), run headless from Debian's packages
(harnais/kde.py): kwin_wayland on a virtual output and plasmashell, started once for this
module, with Plasma's own panel, system tray and notification server, the phone natively on
Wayland and through Xwayland. What Plasma draws is read back from screenshots (the icon's
colours, the words by tesseract) and clicked with a real pointer (KWin's fake input): the
window with Breeze's title bar, within the screen less the panel; the tray icon with its dot
and its menu, before and after a change of line status; closing that hides the window to the
tray; a click on the icon and "Ouvrir" in its menu bringing it forward; a call's notification
with the caller and both buttons, "Répondre" answering in the page and bringing the window
forward over another program's; `--quitter`."""

import subprocess

import pytest

from harnais.attente import attendre
from harnais.kde import HAUTEUR, LARGEUR, AgentEnergie, EcranKde
from harnais.png import Image
from harnais.services_reels import installer_icones, lire_mots
from harnais.session import bureau_prive

APPEL = {"titre": "Appel de Marie Curie", "corps": "06 12 34 56 78",
         "repondre": "Répondre", "refuser": "Refuser"}
REPONDRE = {"action": "repondre", "type": "action"}


# The hues of the tray icon: the blue of the operator's icon that the test instance serves
# (#1e88e5), and the dot's green and grey. Plasma lightens the icon under the pointer and after
# its menu was shown: hues, not exact colours.
def _bleu(r, g, b, a=255):
    return b > 200 and r < 110 and 120 <= g <= 200


def _vert(r, g, b, a=255):
    return g > r + 60 and g > b + 40


def _gris(r, g, b, a=255):
    return 120 <= r <= 165 and abs(g - r - 10) <= 12 and abs(b - r - 22) <= 12


TEINTES = {"vert": _vert, "gris": _gris}
HAUTEUR_PANNEAU = 44  # Plasma's default panel, along the bottom


@pytest.fixture(scope="module")
def kde(espace, boucle_glib, tmp_path_factory):
    """Plasma on a session bus of this module, which the tests' programs share."""
    with bureau_prive(EcranKde, boucle_glib, tmp_path_factory.mktemp("kde")) as ecran:
        yield ecran


@pytest.fixture(scope="module")
def ecran(kde):
    return kde


@pytest.fixture
def bus(kde):
    return kde.bus


class Icone:
    """The phone's icon in Plasma's system tray (the right half of the panel, left of the
    clock; the task manager on the left shows highlights of a near blue), found by its blue on
    a screenshot: its box and how many pixels of each dot colour lie there."""

    def __init__(self, kde, chemin):
        haut = HAUTEUR - HAUTEUR_PANNEAU
        image = Image.lire(kde.capture(chemin)).recadrer(0, haut, LARGEUR, HAUTEUR_PANNEAU)
        bleus = [(x, y) for y in range(image.hauteur) for x in range(image.largeur)
                 if x >= LARGEUR // 2 and _bleu(*image.pixel(x, y))]
        self.boite = None
        self.teintes = {}
        if len(bleus) >= 20:
            xs, ys = [x for x, _ in bleus], [y for _, y in bleus]
            x0, y0 = min(xs), min(ys)
            cote = max(max(xs) - x0, max(ys) - y0) + 1
            self.boite = (x0, haut + y0, cote, cote)
            autour = [image.pixel(x, y) for y in range(y0, min(y0 + cote + 2, image.hauteur))
                      for x in range(x0, min(x0 + cote + 2, image.largeur))]
            self.teintes = {nom: sum(1 for p in autour if teinte(*p))
                            for nom, teinte in TEINTES.items()}

    def __repr__(self):
        return f"Icone(boite={self.boite}, teintes={self.teintes})"

    @property
    def centre(self):
        x, y, cote, _ = self.boite
        return x + cote // 2, y + cote // 2


def _icone(kde, dossier, nom, condition=lambda i: True):
    vue = []
    kde.cliquer(LARGEUR // 2, 300, None)  # the pointer away: a hovered icon is lightened

    def lire():
        vue[:] = [Icone(kde, dossier / f"{nom}.png")]
        return vue[0] if vue[0].boite and condition(vue[0]) else None
    return attendre(lire, 30, lambda: f"the phone's icon in the panel: {nom} (seen: {vue})")


def _mots_de(kde, fenetres, dossier, nom, *textes):
    """The first of `fenetres()` (KWin's windows) once it shows every text: (window, words)."""
    vu = []

    def lire():
        trouvees = fenetres()
        if not trouvees:
            vu[:] = ["no window"]
            return None
        fenetre = trouvees[0]
        x, y, largeur, hauteur = fenetre["geometrie"]
        capture = dossier / f"{nom}.png"
        subprocess.run(["convert", str(kde.capture(dossier / f"{nom}-ecran.png")), "-crop",
                        f"{largeur}x{hauteur}+{x}+{y}", "+repage", str(capture)], check=True)
        mots = lire_mots(capture, (x, y))
        vu[:] = [" ".join(m.texte for m in mots)]
        return (fenetre, mots) if all(t in {m.texte for m in mots} for t in textes) else None
    return attendre(lire, 30, lambda: f"{nom} showing {textes} (read: {vu})")


def _mot(mots, texte):
    return next(m for m in mots if m.texte == texte)


def _menu(kde, icone, dossier, nom, *textes):
    """The icon's menu, opened with a right click on it: its window and words."""
    kde.cliquer(*icone.centre, "droit")
    return _mots_de(kde, kde.menus, dossier, nom, *textes)


def _fermer_menu(kde):
    kde.cliquer(LARGEUR // 2, 200)
    attendre(lambda: not kde.menus(), 10, "the menu closed")


@pytest.fixture
def autre_programme(kde):
    """Another program's window (xmessage, through Xwayland), active: the user is looking
    elsewhere."""
    processus = subprocess.Popen(["xmessage", "-geometry", "500x300+100+100", "Autre programme"],
                                 env={"PATH": "/usr/bin:/bin",
                                      **{n: v for n, v in kde.x11().items() if v}},
                                 stdout=subprocess.DEVNULL,
                                 stderr=open(kde.dossier / "xmessage.log", "wb"),
                                 start_new_session=True)
    try:
        # xmessage names no pid (_NET_WM_PID): found by its class.
        fenetre = attendre(lambda: next((f["id"] for f in kde.script()
                                         if f["classe"] == "xmessage"), None), 30,
                           lambda: "the xmessage window ("
                           f"{(kde.dossier / 'xmessage.log').read_text()}, {kde.x11()})")
        yield fenetre
    finally:
        processus.kill()
        processus.wait()


def _appel_repondu(kde, autre_programme, lance, instance, dossier, nom):
    """A call rings while another program's window is active: Plasma's pop-up shows the caller
    and both buttons; a click on "Répondre" answers in the page and brings the window forward
    (Plasma hands the phone a token just before the action)."""
    fenetre = lance.fenetre(30)
    autre = autre_programme
    kde.activer(autre)
    attendre(lambda: kde.etat(autre).active, 10, "the other program active")
    assert instance.invoquer("bureau_appel_entrant", APPEL) == (True, None)
    bulle, mots = _mots_de(kde, kde.notifications, dossier, f"appel-{nom}", "Marie", "Curie",
                           "Répondre", "Refuser")
    assert {"06", "12", "34", "56", "78"} <= {m.texte for m in mots}
    kde.cliquer(*_mot(mots, "Répondre").centre)
    lance.attendre_journal("^notification : repondre$")
    assert instance.attendre_evenement(REPONDRE) == REPONDRE
    fenetre.attendre(lambda e: e.visible and e.active, 10, "la fenêtre au premier plan")
    assert not kde.etat(autre).active


def test_sur_wayland(programme, utilisateur, instance, kde, dossier_rapport, autre_programme):
    installer_icones(utilisateur)
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
    instance.attendre_chargement()
    fenetre = lance.fenetre()
    fenetre.attendre(lambda e: e.visible, 30, "la fenêtre montrée")

    # Breeze's title bar, drawn by KWin (server-side decoration), and the whole frame within
    # the screen less Plasma's panel.
    vue = kde.fenetre_kwin(fenetre.id)
    print("fenêtre", vue)
    assert not vue["sans_bordure"] and not vue["x11"]
    assert vue["geometrie"][3] - vue["interieur"][3] >= 20, vue
    x, y, largeur, hauteur = vue["geometrie"]
    zx, zy, zl, zh = vue["zone"]
    assert (zx, zy, zl, zh) == (0, 0, LARGEUR, HAUTEUR - HAUTEUR_PANNEAU)
    assert x >= zx and y >= zy and x + largeur <= zx + zl and y + hauteur <= zy + zh, vue
    lance.capture("kde-wayland")

    # The icon in Plasma's tray, grey (not signed in), then green once the line is ready.
    icone = _icone(kde, dossier_rapport, "icone-avant", lambda i: i.teintes["gris"] > 10)
    _, avant = _menu(kde, icone, dossier_rapport, "menu-avant", "Ouvrir", "Quitter")
    _fermer_menu(kde)
    assert instance.invoquer("bureau_etat", {"ligne": "pret", "manques": 2,
                                             "en_appel": False}) == (True, None)
    icone = _icone(kde, dossier_rapport, "icone-apres", lambda i: i.teintes["vert"] > 10)
    # Under the pointer, Plasma's tooltip tells the status and the missed calls.
    kde.cliquer(*icone.centre, None)
    _mots_de(kde, kde.infobulles, dossier_rapport, "infobulle", "prêt", "manqués")
    _, apres = _menu(kde, icone, dossier_rapport, "menu-apres", "Ouvrir", "Quitter")
    print("menu", [m.texte for m in avant], [m.texte for m in apres])
    assert any("manqu" in m.texte for m in apres)
    assert [m.texte for m in avant] != [m.texte for m in apres]
    _fermer_menu(kde)

    # Closing hides the window to the tray; a click on the icon brings it back, active.
    fenetre.fermer()
    attendre(lambda: not lance.fenetres(), 10, "la fenêtre cachée")
    kde.cliquer(*icone.centre)
    fenetre = lance.fenetre(30)
    fenetre.attendre(lambda e: e.visible and e.active, 10, "la fenêtre revenue au premier plan")

    # Hidden again, "Ouvrir" in the menu brings it back.
    fenetre.fermer()
    attendre(lambda: not lance.fenetres(), 10, "la fenêtre cachée")
    _, mots = _menu(kde, icone, dossier_rapport, "menu-ouvrir", "Ouvrir")
    kde.cliquer(*_mot(mots, "Ouvrir").centre)
    fenetre = lance.fenetre(30)
    fenetre.attendre(lambda e: e.visible and e.active, 10, "la fenêtre ouverte par le menu")

    _appel_repondu(kde, autre_programme, lance, instance, dossier_rapport, "wayland")
    assert instance.invoquer("bureau_fin_appel") == (True, None)

    # Shown but behind another program's window, the phone comes forward only with the token
    # Plasma hands it before the click on the icon, and before the menu's choice.
    fenetre = lance.fenetre(30)
    for facon in ("icone", "ouvrir"):
        kde.activer(autre_programme)
        attendre(lambda: kde.etat(autre_programme).active, 10, "the other program active")
        assert fenetre.etat().visible and not fenetre.etat().active
        if facon == "icone":
            kde.cliquer(*icone.centre)
        else:
            _, mots = _menu(kde, icone, dossier_rapport, "menu-devant", "Ouvrir")
            kde.cliquer(*_mot(mots, "Ouvrir").centre)
        fenetre.attendre(lambda e: e.visible and e.active, 10,
                         f"la fenêtre au premier plan ({facon})")

    quitter = programme.lancer("--quitter")
    assert quitter.attendre_fin(30) == 0
    assert lance.attendre_fin(30) == 0


def test_sur_xwayland(programme, utilisateur, instance, kde, dossier_rapport, autre_programme):
    """The phone through Xwayland (xcb): KWin's title bar, the frame within the screen less the
    panel, closing to the tray, a click on the icon bringing it back over another program's
    window, the call's pop-up while that program has the focus (KWin's Xwayland sends the
    phone no FocusOut then: the phone reads the active window from KWin), `--quitter`."""
    installer_icones(utilisateur)
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    x11 = {"QT_QPA_PLATFORM": "xcb", "WAYLAND_DISPLAY": None, **kde.x11()}
    lance = programme.lancer(env=x11)
    instance.attendre_chargement()
    fenetre = lance.fenetre()
    fenetre.attendre(lambda e: e.visible, 30, "la fenêtre montrée")
    vue = kde.fenetre_kwin(fenetre.id)
    print("fenêtre", vue)
    assert vue["x11"] and not vue["sans_bordure"], vue
    # KWin gives no client size for an X11 window: Breeze's title bar read on the screen, the
    # window's title in the top 30 pixels of its frame.
    x, y, largeur, _ = vue["geometrie"]
    barre = dossier_rapport / "barre-de-titre.png"
    subprocess.run(["convert", str(kde.capture(dossier_rapport / "kde-xwayland.png")), "-crop",
                    f"{largeur}x30+{x}+{y}", "+repage", str(barre)], check=True)
    assert "Softphone" in [m.texte for m in lire_mots(barre)]
    x, y, largeur, hauteur = vue["geometrie"]
    assert x >= 0 and y >= 0 and x + largeur <= LARGEUR and y + hauteur <= HAUTEUR - HAUTEUR_PANNEAU
    assert tuple(vue["zone"]) == (0, 0, LARGEUR, HAUTEUR - HAUTEUR_PANNEAU)

    icone = _icone(kde, dossier_rapport, "icone")
    fenetre.fermer()
    fenetre.attendre(lambda e: not e.visible, 10, "la fenêtre cachée")
    kde.activer(autre_programme)
    kde.cliquer(*icone.centre)
    fenetre.attendre(lambda e: e.visible and e.active, 10, "la fenêtre revenue au premier plan")

    _appel_repondu(kde, autre_programme, lance, instance, dossier_rapport, "xwayland")

    quitter = programme.lancer("--quitter", env=x11)
    assert quitter.attendre_fin(30) == 0
    assert lance.attendre_fin(30) == 0


@pytest.fixture
def agent_energie(kde):
    agent = AgentEnergie(kde.bus).demarrer()
    yield agent
    agent.arreter()


def test_pendant_un_appel_sur_wayland(programme, utilisateur, instance, kde, agent_energie):
    """While a call rings, Plasma's own screen saver (org.freedesktop.ScreenSaver, in KWin) is
    held, and given back after; `--repondre` answers the ringing call and brings the hidden
    window forward; the missed calls go to Plasma's task manager (Unity's LauncherEntry)."""
    badge = kde.bus.ecouter("com.canonical.Unity.LauncherEntry", "Update")
    assert kde.bus.nom_present("com.canonical.Unity")  # plasmashell's task manager listens
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
    instance.attendre_chargement()
    fenetre = lance.fenetre()
    fenetre.attendre(lambda e: e.visible, 30, "la fenêtre montrée")
    fenetre.fermer()
    attendre(lambda: not lance.fenetres(), 10, "la fenêtre cachée")
    assert agent_energie.tenues() == []

    assert instance.invoquer("bureau_appel_entrant", APPEL) == (True, None)
    tenue = (AgentEnergie.ECRAN, "Téléphone", "Appel en cours")
    attendre(lambda: agent_energie.tenues() == [tenue], 10,
             lambda: f"Plasma's screen saver held (held: {agent_energie.tenues()})")
    fenetre = lance.fenetre(30)
    fenetre.fermer()
    attendre(lambda: not lance.fenetres(), 10, "la fenêtre cachée pendant la sonnerie")

    assert programme.lancer("--repondre").attendre_fin(30) == 0
    lance.attendre_journal("^commande : repondre$")
    assert instance.attendre_evenement(REPONDRE) == REPONDRE
    lance.fenetre(30).attendre(lambda e: e.visible and e.active, 10, "la fenêtre au premier plan")

    assert instance.invoquer("bureau_fin_appel") == (True, None)
    assert instance.invoquer("bureau_etat", {"ligne": "pret", "manques": 1,
                                             "en_appel": False}) == (True, None)
    attendre(lambda: agent_energie.tenues() == [], 10,
             lambda: f"Plasma's screen saver given back (held: {agent_energie.tenues()})")
    recue = badge.attendre(lambda _e, _c, arguments: arguments[1].get("count") == 1)
    assert tuple(recue[2]) == ("application://fr.telephone.bureau.desktop",
                               {"count": 1, "count-visible": True})

    quitter = programme.lancer("--quitter")
    assert quitter.attendre_fin(30) == 0
    assert lance.attendre_fin(30) == 0
