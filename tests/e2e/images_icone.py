"""Pictures of the tray icon with each status dot, taken from the icon the program publishes on
the session bus, exactly as a panel receives it. Not part of the test run: scripts/images-icone.sh
runs it and writes the pictures (default folder: docs/images/)."""

import os
import pathlib

from harnais.png import Image
from test_zone_notification import STATUTS, attendre_infobulle

RACINE = pathlib.Path(__file__).resolve().parents[2]
# (status reported, file); each differs from the one before, the first from the start-up grey.
ETATS = [("pret", "icone-pret.png"), ("refuse", "icone-refuse.png"),
         ("non_connecte", "icone-non-connecte.png")]
AGRANDISSEMENT = 4


def agrandie_sur_blanc(image, facteur):
    """The image enlarged pixel by pixel, composed over white (for reading on any page)."""
    pixels = bytearray()
    for y in range(image.hauteur * facteur):
        for x in range(image.largeur * facteur):
            r, g, b, a = image.pixel(x // facteur, y // facteur)
            pixels += bytes(round((c * a + 255 * (255 - a)) / 255) for c in (r, g, b)) + b"\xff"
    return Image(image.largeur * facteur, image.hauteur * facteur, bytes(pixels))


def cote_a_cote(images, marge):
    hauteur = max(i.hauteur for i in images)
    largeur = sum(i.largeur for i in images) + marge * (len(images) + 1)
    fond = bytearray(b"\xff" * (largeur * (hauteur + 2 * marge) * 4))
    x0 = marge
    for image in images:
        for y in range(image.hauteur):
            debut = ((y + marge) * largeur + x0) * 4
            fond[debut:debut + image.largeur * 4] = image.rgba[y * image.largeur * 4:
                                                               (y + 1) * image.largeur * 4]
        x0 += image.largeur + marge
    return Image(largeur, hauteur + 2 * marge, bytes(fond))


def test_images_de_l_icone(programme, utilisateur, instance, panneau):
    dossier = pathlib.Path(os.environ.get("TELEPHONE_IMAGES_ICONE", RACINE / "docs" / "images"))
    dossier.mkdir(parents=True, exist_ok=True)
    # The application's own icon: the instance has no operator icon.
    instance.definir_marque(icone_deposee=False)
    utilisateur.configurer(instance, marque="Exemple Télécom")
    programme.lancer("--minimise")
    instance.attendre_chargement()
    element = panneau.attendre_element()
    images = []
    for ligne, nom in ETATS:
        assert instance.invoquer("bureau_etat", {"ligne": ligne, "manques": 0,
                                                 "en_appel": False}) == (True, None)
        attendre_infobulle(element, "Exemple Télécom", STATUTS["fr"][ligne])
        image = element.image(32)
        (dossier / nom).write_bytes(image.png())
        images.append(agrandie_sur_blanc(image, AGRANDISSEMENT))
    bande = cote_a_cote(images, 8 * AGRANDISSEMENT)
    (dossier / "icone-pastilles.png").write_bytes(bande.png())
    print(f"pictures written to {dossier}")
