"""The first window within the screen: on a 1280x800 screen whose bottom panel takes 44 pixels
(KDE Plasma's panel on a small laptop), the window with its title bar fits in what is left, and
keeps the size it wants where that fits."""

import pytest

from harnais.affichage import Dock, Ecran

LARGEUR, HAUTEUR, PANNEAU = 1280, 800, 44


@pytest.fixture(scope="module")
def ecran(espace, tmp_path_factory):
    """Xvfb 1280x800 with openbox and a dock along the bottom, for this module's tests."""
    ecran = Ecran(tmp_path_factory.mktemp("ecran-portable"), taille=(LARGEUR, HAUTEUR))
    dock = Dock(ecran, PANNEAU)
    yield ecran
    dock.arreter()
    ecran.arreter()


def _cadre_entier(ecran, fenetre):
    """The window's frame on the root window: left, top, right, bottom."""
    x, y, largeur, hauteur = fenetre.etat().geometrie
    gauche, droite, haut, bas = ecran.cadre(fenetre.id)
    return x - gauche, y - haut, x + largeur + droite, y + hauteur + bas


def test_la_premiere_fenetre_tient_au_dessus_du_panneau(programme, ecran):
    lance = programme.lancer()
    fenetre = lance.fenetre()
    fenetre.attendre(lambda e: e.titre == "Téléphone" and e.visible, 60, "la première page")

    def dans_l_ecran():
        gauche, haut, droite, bas = _cadre_entier(ecran, fenetre)
        return gauche >= 0 and haut >= 0 and droite <= LARGEUR and bas <= HAUTEUR - PANNEAU
    try:
        fenetre.attendre(lambda e: dans_l_ecran(), 10, "le cadre de la fenêtre dans l'écran")
    finally:
        print("cadre", _cadre_entier(ecran, fenetre), "cadre du gestionnaire",
              ecran.cadre(fenetre.id))
    # Only the height had to give way.
    assert fenetre.etat().geometrie[2] == 1100
