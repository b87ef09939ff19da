"""The tray icon in a panel users run: Xfce's panel (xfce4-panel from Debian), whose notification
area hosts StatusNotifierItems, on the test's bus and screen. The area registers as host, shows
the phone's icon with the status dot of the line, the tooltip under the pointer and the menu on a
right click; a menu entry clicked with the pointer does what it says, the icon comes back after
a panel restart and a left click on it shows the window."""

import pytest

from harnais.affichage import LARGEUR
from harnais.attente import attendre
from harnais.png import Image
from harnais.services_reels import (demarrer_panneau_xfce, demarrer_xfconfd, fenetres_de_type,
                                    lire_mots)

# The dot's colours, and the blue of the application's icon (which holds neither).
VERT, ROUGE, BLEU_ICONE = (23, 163, 74), (217, 45, 32), (29, 92, 143)
HAUTEUR_PANNEAU = 32
VEILLEUR = ("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
            "org.kde.StatusNotifierWatcher")


def _echoue(request):
    rapport = getattr(request.node, "rapport_call", None)
    return rapport is None or rapport.failed


@pytest.fixture
def panneau_xfce(utilisateur, ecran, bus, tmp_path, request):
    """xfconfd and xfce4-panel on the test's bus: one panel along the top of the screen holding
    the notification area; stopped after the program."""
    dossier = tmp_path / "services"
    xfconfd = demarrer_xfconfd(utilisateur, ecran, bus, dossier)
    bus.a_la_fin(xfconfd.arreter)
    panneau = demarrer_panneau_xfce(utilisateur, ecran, bus, dossier, HAUTEUR_PANNEAU)
    bus.a_la_fin(panneau.arreter)
    yield panneau
    if _echoue(request):
        print("--- xfce4-panel stderr:")
        print(panneau.erreurs()[-2000:])


def _proche(pixel, couleur, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, couleur))


class Zone:
    """What the panel shows along the top of the screen: the pixels that differ from its
    background, their bounding box, and how many are of a status dot's colour."""

    def __init__(self, ecran, chemin):
        image = Image.lire(ecran.capture(chemin)).recadrer(0, 0, LARGEUR, HAUTEUR_PANNEAU)
        fond = max(image.couleurs().items(), key=lambda c: c[1])[0]
        dessines = [(x, y) for y in range(image.hauteur) for x in range(image.largeur)
                    if not _proche(image.pixel(x, y), fond, 40)]
        self.image, self.fond = image, fond
        self.boite = None
        if dessines:
            xs, ys = [x for x, _ in dessines], [y for _, y in dessines]
            self.boite = (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
        self.teintes = {nom: sum(1 for x, y in dessines if _proche(image.pixel(x, y), couleur, 12))
                        for nom, couleur in (("vert", VERT), ("rouge", ROUGE),
                                             ("icone", BLEU_ICONE))}

    def __repr__(self):
        return f"Zone(boite={self.boite}, fond={self.fond}, teintes={self.teintes})"

    @property
    def centre(self):
        x, y, largeur, hauteur = self.boite
        return x + largeur // 2, y + hauteur // 2


def _attendre_zone(ecran, dossier_rapport, nom, condition):
    vue = []

    def lire():
        vue[:] = [Zone(ecran, dossier_rapport / f"{nom}.png")]
        return vue[0] if vue[0].boite and condition(vue[0]) else None
    return attendre(lire, 30, lambda: f"the panel showing {nom} (seen: {vue})")


def _attendre_mots(ecran, genre, dossier_rapport, nom, *textes):
    """The mapped window of type `genre` (TOOLTIP, POPUP_MENU) once it shows every text:
    (window, state, words read)."""
    vu = []

    def lire():
        fenetres = fenetres_de_type(ecran, genre)
        if not fenetres:
            vu[:] = ["no window"]
            return None
        fenetre, etat = fenetres[0]
        capture = ecran.capture(dossier_rapport / f"{nom}.png", fenetre)
        mots = lire_mots(capture, etat.geometrie[:2])
        vu[:] = [" ".join(m.texte for m in mots)]
        return (fenetre, etat, mots) if all(t in {m.texte for m in mots} for t in textes) else None
    return attendre(lire, 30, lambda: f"a {genre} window showing {textes} (read: {vu})")


def _pointer(ecran, x, y, *clic):
    ecran.pointer(x, y, *clic)


def test_le_panneau_d_xfce_montre_l_icone_sa_pastille_son_infobulle_et_son_menu(
        programme, utilisateur, instance, bus, ecran, panneau_xfce, dossier_rapport, tmp_path):
    # The application's own icon, not an operator's.
    instance.definir_marque(icone_deposee=False)
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer("--minimise")
    instance.attendre_chargement()
    # The item registered with the panel's own watcher.
    attendre(lambda: any(f"-{lance.pid}-" in e for e in bus.propriete(
        *VEILLEUR, "RegisteredStatusNotifierItems")), 30, "the item registered with the panel")

    # The application's icon appears in the panel with the dot of the line's status, and
    # follows it.
    assert instance.invoquer("bureau_etat", {"ligne": "pret", "manques": 0,
                                             "en_appel": False}) == (True, None)
    pret = _attendre_zone(ecran, dossier_rapport, "panneau-pret",
                          lambda z: z.teintes["vert"] >= 6 and z.teintes["rouge"] == 0
                          and z.teintes["icone"] >= 30)
    x, y, largeur, hauteur = pret.boite
    # One icon, square-ish and of a tray's size, not a stretched or empty one.
    assert 16 <= largeur <= HAUTEUR_PANNEAU and 16 <= hauteur <= HAUTEUR_PANNEAU, pret
    assert instance.invoquer("bureau_etat", {"ligne": "refuse", "manques": 0,
                                             "en_appel": False}) == (True, None)
    refuse = _attendre_zone(ecran, dossier_rapport, "panneau-refuse",
                            lambda z: z.teintes["rouge"] >= 6 and z.teintes["vert"] == 0)
    assert refuse.boite == pret.boite, (pret, refuse)

    # The pointer resting on the icon shows its tooltip: the brand and the status.
    _pointer(ecran, LARGEUR // 2, 400)
    _pointer(ecran, *pret.centre)
    _attendre_mots(ecran, "TOOLTIP", dossier_rapport, "infobulle", "Exemple", "Télécom",
                   "Inscription", "refusée")
    ecran.capture(dossier_rapport / "panneau-infobulle.png")

    # A right click opens the menu; the pointer clicks its "Ouvrir" entry.
    _pointer(ecran, *pret.centre, "click", "3")
    _, _, mots = _attendre_mots(ecran, "POPUP_MENU", dossier_rapport, "menu", "Ouvrir",
                                "Quitter")
    ecran.capture(dossier_rapport / "panneau-menu.png")
    assert not any(f.etat().visible for f in lance.fenetres())
    ouvrir = next(m for m in mots if m.texte == "Ouvrir")
    _pointer(ecran, *ouvrir.centre)
    _pointer(ecran, *ouvrir.centre, "click", "1")
    fenetre = lance.fenetre(30)
    fenetre.attendre(lambda e: e.visible and not e.minimisee, 30, "the window shown")
    attendre(lambda: not fenetres_de_type(ecran, "POPUP_MENU"), 10, "the menu closed")

    # The panel restarts (a crash, a new session's panel): its new watcher gets the item again
    # and the icon comes back as it was.
    fenetre.fermer()
    fenetre.attendre(lambda e: not e.visible, 30, "the window hidden")
    panneau_xfce.arreter()
    bus.attendre_nom(VEILLEUR[0], present=False)
    nouveau = demarrer_panneau_xfce(utilisateur, ecran, bus, tmp_path / "services-2",
                                    HAUTEUR_PANNEAU)
    bus.a_la_fin(nouveau.arreter)
    revenu = _attendre_zone(ecran, dossier_rapport, "panneau-relance",
                            lambda z: z.teintes["rouge"] >= 6 and z.teintes["icone"] >= 30)
    assert revenu.boite == pret.boite, (pret, revenu)
    # A left click on the icon shows the window.
    _pointer(ecran, *revenu.centre, "click", "1")
    fenetre.attendre(lambda e: e.visible and not e.minimisee, 30, "the window shown")
    assert lance.en_cours()
