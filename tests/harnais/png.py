"""Small PNG writer and an RGBA image type for pixel checks (no imaging library needed)."""

import dataclasses
import struct
import subprocess
import zlib


def _morceau(genre, donnees):
    corps = genre + donnees
    return struct.pack(">I", len(donnees)) + corps + struct.pack(">I", zlib.crc32(corps))


def encoder_png(largeur, hauteur, rgba):
    """Encodes 8-bit RGBA pixels (rows top to bottom) as a PNG file's bytes."""
    if len(rgba) != largeur * hauteur * 4:
        raise ValueError("pixel buffer size does not match")
    ligne = largeur * 4
    brut = b"".join(b"\x00" + rgba[y * ligne:(y + 1) * ligne] for y in range(hauteur))
    return (b"\x89PNG\r\n\x1a\n"
            + _morceau(b"IHDR", struct.pack(">IIBBBBB", largeur, hauteur, 8, 6, 0, 0, 0))
            + _morceau(b"IDAT", zlib.compress(brut, 9))
            + _morceau(b"IEND", b""))


def png_uni(largeur=32, hauteur=32, couleur=(0x1e, 0x88, 0xe5, 0xff)):
    """A PNG of one colour, e.g. an operator icon served by a test instance."""
    return encoder_png(largeur, hauteur, bytes(couleur) * (largeur * hauteur))


@dataclasses.dataclass
class Image:
    largeur: int
    hauteur: int
    rgba: bytes

    def pixel(self, x, y):
        i = (y * self.largeur + x) * 4
        return tuple(self.rgba[i:i + 4])

    def recadrer(self, x, y, largeur, hauteur):
        lignes = [self.rgba[((y + j) * self.largeur + x) * 4:((y + j) * self.largeur + x + largeur) * 4]
                  for j in range(hauteur)]
        return Image(largeur, hauteur, b"".join(lignes))

    def couleurs(self):
        """The distinct RGBA values of the image, with their pixel counts."""
        compte = {}
        for i in range(0, len(self.rgba), 4):
            p = self.rgba[i:i + 4]
            compte[p] = compte.get(p, 0) + 1
        return {tuple(k): v for k, v in compte.items()}

    def png(self):
        return encoder_png(self.largeur, self.hauteur, self.rgba)

    @staticmethod
    def depuis_argb32(largeur, hauteur, argb):
        """From the ARGB32 network-order pixels of a StatusNotifierItem IconPixmap."""
        rgba = bytearray(len(argb))
        rgba[0::4], rgba[1::4], rgba[2::4], rgba[3::4] = argb[1::4], argb[2::4], argb[3::4], argb[0::4]
        return Image(largeur, hauteur, bytes(rgba))

    @staticmethod
    def lire(chemin):
        """Reads any image file ImageMagick knows (screenshots, PNG icons) as 8-bit RGBA."""
        return Image.lire_octets(open(chemin, "rb").read())

    @staticmethod
    def lire_octets(contenu):
        """Same from the file's bytes (e.g. an icon as served or stored)."""
        taille = subprocess.run(["identify", "-format", "%w %h", "-[0]"], input=contenu, check=True,
                                capture_output=True).stdout.split()
        pixels = subprocess.run(["convert", "-[0]", "-depth", "8", "rgba:-"], input=contenu,
                                check=True, capture_output=True).stdout
        return Image(int(taille[0]), int(taille[1]), pixels)
