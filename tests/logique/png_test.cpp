/*
 * Checks a PNG decoder that turns a byte buffer into an RGBA image or an error code. PngSuite
 * files are listed from disk: valid ones are compared channel by channel with JSON data, and
 * corrupt ones must each give a set error. Helpers build gray images from integers, chunks, a zlib
 * stream and a header, so that other tests can choose the size, cut the file or alter a byte.
 * Those tests fix the largest side, refusal from the header alone, and the difference between
 * truncated and invalid data.
 */
#include "logique/image/png.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using logique::decoder_png;
using logique::ErreurPng;
using Octets = std::vector<std::uint8_t>;

const fs::path dossier_suite = fs::path(DONNEES_TEST) / "pngsuite";

// Read into an exactly sized buffer, so that the sanitizers see any read past the end.
Octets lire_fichier(const fs::path& chemin) {
    // A file that cannot be opened raises no error here: it gives an empty buffer, which
    // decoder_png is expected to report as pas_png.
    std::ifstream flux(chemin, std::ios::binary);
    return Octets(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
}

// Returns names without their extension, since callers add ".png" or ".json" themselves. A leading
// x marks a corrupt image.
std::vector<std::string> images_suite(bool corrompues) {
    std::vector<std::string> noms;
    for (const auto& entree : fs::directory_iterator(dossier_suite)) {
        const std::string nom = entree.path().stem().string();
        if (entree.path().extension() == ".png" && (nom.starts_with('x') == corrompues)) {
            noms.push_back(nom);
        }
    }
    // directory_iterator gives no fixed order, so sorting keeps the list the same from one run to
    // the next.
    std::ranges::sort(noms);
    return noms;
}

// PngSuite names tell the size: 32x32, except sNN (NNxNN) and the three pHYs aspect images.
std::pair<std::uint32_t, std::uint32_t> taille_attendue(const std::string& nom) {
    if (nom == "cdfn2c08") {
        return {8, 32};
    }
    if (nom == "cdhn2c08") {
        return {32, 8};
    }
    if (nom == "cdsn2c08") {
        return {8, 8};
    }
    // For s05n3p02 the two digits "05" are read in base 10, giving 5x5.
    if (nom[0] == 's') {
        const auto cote = static_cast<std::uint32_t>(std::stoul(nom.substr(1, 2)));
        return {cote, cote};
    }
    return {32, 32};
}

class SuitePngValide : public testing::TestWithParam<std::string> {};

TEST_P(SuitePngValide, DecodeALaTailleEtAuxPixelsAttendus) {
    const std::string& nom = GetParam();
    const auto image = decoder_png(lire_fichier(dossier_suite / (nom + ".png")));
    ASSERT_TRUE(image.has_value()) << "error " << static_cast<int>(image.error());

    const auto [largeur, hauteur] = taille_attendue(nom);
    EXPECT_EQ(image->largeur, largeur);
    EXPECT_EQ(image->hauteur, hauteur);

    std::ifstream flux(dossier_suite / "expected-rgba-json" / (nom + ".json"));
    const auto attendu = nlohmann::json::parse(flux).get<std::vector<std::uint32_t>>();
    // The sizes must match before the loop, which uses one index for both lists. The JSON is a
    // flat array with one number per channel, read as 32-bit because 16-bit samples do not fit in
    // a byte.
    ASSERT_EQ(attendu.size(), image->pixels.size());
    // 16-bit images: their file holds the 16-bit samples, which we keep as v >> 8.
    const bool seize_bits = nom.ends_with("16");
    for (std::size_t i = 0; i < attendu.size(); ++i) {
        // Keeping the high byte truncates rather than rounds: 0x12FF becomes 0x12, not 0x13.
        const std::uint32_t valeur = seize_bits ? attendu[i] >> 8 : attendu[i];
        ASSERT_EQ(image->pixels[i], valeur)
            << "pixel " << i / 4 << " (x " << (i / 4) % largeur << ", y " << (i / 4) / largeur
            << "), channel " << i % 4;
    }
}

// GoogleTest calls images_suite while it registers the tests, after dossier_suite has been
// initialised, and each file becomes a separate test. The lambda names the test after its file;
// GoogleTest needs these names to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(PngSuite, SuitePngValide, testing::ValuesIn(images_suite(false)),
                         [](const auto& parametre) { return parametre.param; });

struct CasCorrompu {
    std::string_view nom;
    ErreurPng erreur;
};

TEST(SuitePngCorrompue, ChaqueFichierCorrompuEstRefuse) {
    const std::array<CasCorrompu, 14> cas{{
        {"xs1n0g01", ErreurPng::pas_png},
        {"xs2n0g01", ErreurPng::pas_png},
        {"xs4n0g01", ErreurPng::pas_png},
        {"xs7n0g01", ErreurPng::pas_png},
        {"xcrn0g04", ErreurPng::pas_png},
        {"xlfn0g04", ErreurPng::pas_png},
        {"xc1n0g08", ErreurPng::invalide},
        {"xc9n2c08", ErreurPng::invalide},
        {"xd0n2c08", ErreurPng::invalide},
        {"xd3n2c08", ErreurPng::invalide},
        {"xd9n2c08", ErreurPng::invalide},
        {"xdtn0g01", ErreurPng::invalide},
        {"xhdn0g08", ErreurPng::invalide},
        {"xcsn0g01", ErreurPng::invalide},
    }};
    // Ties the table to the directory: a corrupt file added without a row here makes the test
    // fail. The array's fixed size has to grow with the table.
    ASSERT_EQ(images_suite(true).size(), cas.size()) << "a corrupt image has no expected error";
    for (const auto& [nom, erreur] : cas) {
        const auto image = decoder_png(lire_fichier(dossier_suite / (std::string(nom) + ".png")));
        ASSERT_FALSE(image.has_value()) << nom;
        EXPECT_EQ(image.error(), erreur) << nom;
    }
}

// --- Hand-made images -------------------------------------------------------------------------

std::uint32_t crc32(const Octets& octets, std::size_t debut) {
    // Standard CRC-32 as PNG uses it: start from all ones, invert at the end. It runs from debut
    // to the end of the buffer, so it must be taken before anything else is appended.
    std::uint32_t crc = 0xffffffffU;
    for (std::size_t i = debut; i < octets.size(); ++i) {
        crc ^= octets[i];
        for (int bit = 0; bit < 8; ++bit) {
            // 0U - (crc & 1U) is all ones when the low bit is set and 0 otherwise, so the
            // polynomial is applied only in the first case, without a branch.
            crc = (crc >> 1) ^ (0xedb88320U & (0U - (crc & 1U)));
        }
    }
    return ~crc;
}

void ajouter_u32(Octets& sortie, std::uint32_t valeur) {
    // Most significant byte first, as PNG requires: 4096 is written 00 00 10 00. The counter must
    // be signed, because an unsigned one would stay >= 0 and the loop would not end.
    for (int decalage = 24; decalage >= 0; decalage -= 8) {
        sortie.push_back(static_cast<std::uint8_t>(valeur >> decalage));
    }
}

void ajouter_chunk(Octets& png, std::string_view type, const Octets& donnees) {
    ajouter_u32(png, static_cast<std::uint32_t>(donnees.size()));
    // Marks the start of the type, after the length: the CRC covers type and data but not the
    // length field, which itself counts the data alone.
    const std::size_t debut = png.size();
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), donnees.begin(), donnees.end());
    ajouter_u32(png, crc32(png, debut));
}

// zlib stream made of stored (uncompressed) deflate blocks.
Octets zlib_sans_compression(const Octets& brut) {
    Octets sortie{0x78, 0x01};
    std::size_t position = 0;
    do {
        // A stored block holds at most 65535 bytes because its length is a 16-bit field. The
        // do-while still writes one final block when brut is empty.
        const std::size_t longueur = std::min<std::size_t>(brut.size() - position, 65535);
        const bool dernier = position + longueur == brut.size();
        sortie.push_back(dernier ? 1 : 0);
        const auto l = static_cast<std::uint16_t>(longueur);
        const auto nl = static_cast<std::uint16_t>(~l);
        // The length, then its complement, both low byte first: the 8 raw bytes of a 3x2 image
        // give 08 00 F7 FF.
        sortie.insert(sortie.end(),
                      {static_cast<std::uint8_t>(l), static_cast<std::uint8_t>(l >> 8),
                       static_cast<std::uint8_t>(nl), static_cast<std::uint8_t>(nl >> 8)});
        sortie.insert(sortie.end(), brut.begin() + static_cast<std::ptrdiff_t>(position),
                      brut.begin() + static_cast<std::ptrdiff_t>(position + longueur));
        position += longueur;
    } while (position < brut.size());
    // Adler-32 of the uncompressed bytes ends the zlib stream, written high byte first, unlike the
    // block lengths. Three zero bytes give a = 1 and b = 3, so 00 03 00 01.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t octet : brut) {
        a = (a + octet) % 65521;
        b = (b + a) % 65521;
    }
    ajouter_u32(sortie, (b << 16) | a);
    return sortie;
}

// Signature and IHDR only, 33 bytes. The dimensions are not checked, so a test can announce a size
// that no data backs.
Octets entete(std::uint32_t largeur, std::uint32_t hauteur) {
    Octets ihdr;
    ajouter_u32(ihdr, largeur);
    ajouter_u32(ihdr, hauteur);
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0}); // 8-bit gray, not interlaced
    Octets png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    ajouter_chunk(png, "IHDR", ihdr);
    return png;
}

// 8-bit gray image whose pixel at x has the value x % 256.
Octets png_gris(std::uint32_t largeur, std::uint32_t hauteur) {
    Octets png = entete(largeur, hauteur);
    Octets brut;
    for (std::uint32_t y = 0; y < hauteur; ++y) {
        // Each row starts with its filter byte, so brut ends up with hauteur * (largeur + 1)
        // bytes.
        brut.push_back(0); // filter: none
        for (std::uint32_t x = 0; x < largeur; ++x) {
            brut.push_back(static_cast<std::uint8_t>(x));
        }
    }
    ajouter_chunk(png, "IDAT", zlib_sans_compression(brut));
    ajouter_chunk(png, "IEND", {});
    return png;
}

TEST(DecoderPng, ImageFaiteMainLueEnRgba) {
    const auto image = decoder_png(png_gris(3, 2));
    ASSERT_TRUE(image.has_value());
    // Gray is copied into the three colour channels, and alpha is 255 because the file carries
    // none.
    EXPECT_EQ(*image, (logique::ImageRgba{3, 2, {0, 0, 0, 255, 1, 1, 1, 255, 2, 2, 2, 255,
                                                 0, 0, 0, 255, 1, 1, 1, 255, 2, 2, 2, 255}}));
}

struct CasTaille {
    std::uint32_t largeur;
    std::uint32_t hauteur;
    bool acceptee;
};

// Images one pixel thick sit on either side of the limit while staying small, so it is the side
// length that causes the refusal, not the pixel count.
TEST(DecoderPng, CoteMaximal4096) {
    for (const auto& [largeur, hauteur, acceptee] :
         {CasTaille{4096, 1, true}, CasTaille{1, 4096, true}, CasTaille{4097, 1, false},
          CasTaille{1, 4097, false}}) {
        const auto image = decoder_png(png_gris(largeur, hauteur));
        ASSERT_EQ(image.has_value(), acceptee) << largeur << "x" << hauteur;
        if (acceptee) {
            EXPECT_EQ(image->pixels.size(), std::size_t{largeur} * hauteur * 4);
        } else {
            EXPECT_EQ(image.error(), ErreurPng::trop_grande);
        }
    }
}

TEST(DecoderPng, GigapixelDeclareRefuseSurSonEntete) {
    // A few dozen bytes announcing 10^10 pixels, with a tiny IDAT or with no data at all: refused
    // from the header (a truncation or data error would show the body was read first).
    Octets avec_donnees = entete(100000, 100000);
    ajouter_chunk(avec_donnees, "IDAT", zlib_sans_compression(Octets{0, 0, 0}));
    ajouter_chunk(avec_donnees, "IEND", {});
    // The last image has one side over the limit and only 100000 pixels: a single long side is
    // enough.
    for (const Octets& png : {entete(100000, 100000), avec_donnees, entete(100000, 1)}) {
        const auto image = decoder_png(png);
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error(), ErreurPng::trop_grande);
    }
}

TEST(DecoderPng, ToutPrefixeStrictEstTronque) {
    for (const Octets& complet : {png_gris(5, 3), lire_fichier(dossier_suite / "basi3p02.png"),
                                  lire_fichier(dossier_suite / "oi9n2c16.png")}) {
        // The complete file must decode first; otherwise a refused prefix would prove nothing
        // about the cut.
        ASSERT_TRUE(decoder_png(complet).has_value());
        // Empty input is the exception: it is pas_png, while a single byte of the signature
        // already counts as truncated.
        EXPECT_EQ(decoder_png({}).error(), ErreurPng::pas_png);
        for (std::size_t longueur = 1; longueur < complet.size(); ++longueur) {
            const Octets prefixe(complet.begin(),
                                 complet.begin() + static_cast<std::ptrdiff_t>(longueur));
            const auto image = decoder_png(prefixe);
            ASSERT_FALSE(image.has_value()) << longueur;
            EXPECT_EQ(image.error(), ErreurPng::tronquee) << longueur;
        }
    }
}

TEST(DecoderPng, OctetDeDonneesAltereRefuse) {
    // Flipping one byte inside IDAT breaks its CRC: refused, never decoded as other pixels.
    Octets png = png_gris(4, 4);
    // Counting from the end: 12 bytes for the empty IEND chunk, then 4 for the CRC of IDAT and 4
    // for Adler-32, which leaves the second-to-last raw byte. It is the pixel at x = 2 in the last
    // row, changed from 2 to 3.
    png[png.size() - 12 - 10] ^= 0x01;
    const auto image = decoder_png(png);
    ASSERT_FALSE(image.has_value());
    EXPECT_EQ(image.error(), ErreurPng::invalide);
}

} // namespace
