/*
 * Checks the status badge drawn in the bottom-right corner of an RGBA image: a coloured disc
 * inside a white ring, with softened edges. Most tests draw on a buffer held with its dimensions,
 * then compare single pixels or the extent of the change with an untouched copy. The geometry is
 * also tested alone. Images that are too small, or whose buffer does not match their dimensions,
 * must come back unchanged.
 */
#include "logique/image/pastille.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using logique::dessiner_pastille;
using logique::StatutLigne;
using Rgba = std::array<int, 4>;

// An image in a buffer of exactly its size, so that ASan reports any write past the end.
struct Image {
    std::uint32_t largeur, hauteur;
    std::vector<std::uint8_t> pixels;

    // Widening l first makes the whole product std::size_t rather than 32-bit. The fill byte goes
    // into alpha as well: 0 gives a transparent image, 255 an opaque white one.
    Image(std::uint32_t l, std::uint32_t h, std::uint8_t fond)
        : largeur(l), hauteur(h), pixels(std::size_t{l} * h * 4, fond) {}

    void dessiner(StatutLigne statut) { dessiner_pastille(pixels, largeur, hauteur, statut); }

    [[nodiscard]] Rgba pixel(std::uint32_t x, std::uint32_t y) const {
        // Rows follow each other without padding: in a 32-wide image, (25, 25) starts at (25 * 32
        // + 25) * 4 = 3300. Coordinates are not checked and must lie inside the image.
        const std::size_t i = (std::size_t{y} * largeur + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
};

// Smallest column and row of the pixels that differ from the untouched image.
struct Coin {
    std::uint32_t colonne = UINT32_MAX, rangee = UINT32_MAX;
    std::size_t changes = 0;
};

// Both images must have the same dimensions, since the loops use those of avant. The column and
// row minima are taken separately and may come from different pixels. With no change they stay at
// UINT32_MAX.
Coin coin_modifie(const Image& avant, const Image& apres) {
    Coin coin;
    for (std::uint32_t y = 0; y < avant.hauteur; ++y) {
        for (std::uint32_t x = 0; x < avant.largeur; ++x) {
            if (avant.pixel(x, y) != apres.pixel(x, y)) {
                ++coin.changes;
                coin.colonne = std::min(coin.colonne, x);
                coin.rangee = std::min(coin.rangee, y);
            }
        }
    }
    return coin;
}

TEST(Pastille, ValeursCalculeesSurFondTransparent) {
    const Image vierge(32, 32, 0);
    Image image = vierge;
    image.dessiner(StatutLigne::pret);

    const Coin coin = coin_modifie(vierge, image);
    // The corner from (16, 16) to (31, 31) holds 256 pixels; the other 45 stay untouched because
    // the badge is round.
    EXPECT_EQ(coin.changes, 211u);
    EXPECT_EQ(coin.colonne, 16u);
    EXPECT_EQ(coin.rangee, 16u);

    // A partly covered pixel on a transparent background has colour channels equal to its alpha,
    // as in {10, 10, 10, 10}: white with premultiplied alpha.
    const struct {
        std::uint32_t x, y;
        Rgba attendu;
    } cas[] = {
        {25, 25, {23, 163, 74, 255}},   {25, 31, {23, 163, 74, 255}},
        {17, 25, {255, 255, 255, 255}}, {16, 25, {10, 10, 10, 10}},
        {31, 31, {203, 203, 203, 203}}, {16, 16, {0, 0, 0, 0}},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(image.pixel(c.x, c.y), c.attendu) << c.x << ',' << c.y;
    }
}

TEST(Pastille, CouleurSelonLeStatut) {
    const struct {
        StatutLigne statut;
        Rgba centre;
    } cas[] = {
        {StatutLigne::non_connecte, {139, 150, 163, 255}},
        {StatutLigne::connexion, {139, 150, 163, 255}},
        {StatutLigne::pret, {23, 163, 74, 255}},
        {StatutLigne::refuse, {217, 45, 32, 255}},
        {StatutLigne::hors_ligne, {217, 45, 32, 255}},
        {StatutLigne::sans_poste, {139, 150, 163, 255}},
    };
    for (const auto& c : cas) {
        Image image(32, 32, 0);
        image.dessiner(c.statut);
        EXPECT_EQ(image.pixel(25, 25), c.centre) << static_cast<int>(c.statut);
        // The ring stays white whatever the status. The extra parentheses keep the preprocessor
        // from splitting the macro argument at the commas inside the braces.
        EXPECT_EQ(image.pixel(17, 25), (Rgba{255, 255, 255, 255}));
    }
}

// Blending the ring's partly covered edge at (31, 31) over opaque white gives white again, where
// the transparent image gave 203.
TEST(Pastille, FondBlancOpaque) {
    Image image(32, 32, 255);
    image.dessiner(StatutLigne::refuse);
    EXPECT_EQ(image.pixel(25, 25), (Rgba{217, 45, 32, 255}));
    EXPECT_EQ(image.pixel(31, 31), (Rgba{255, 255, 255, 255}));
}

// The values fit a radius of 0.2 times the smaller side, a border of 0.07 times that side, and a
// centre set back from the far edges by the radius plus 0.5. For 32x32: 6.4, 6.4 + 2.24 = 8.64,
// and 32 - 6.4 - 0.5 = 25.1. The first column is 25.1 - 8.64 = 16.46, rounded down to 16.
TEST(Pastille, Geometrie) {
    const struct {
        std::uint32_t largeur, hauteur;
        double r, grand_r, cx, cy;
        std::uint32_t colonne, rangee;
    } cas[] = {
        {32, 32, 6.4, 8.64, 25.1, 25.1, 16, 16},
        {16, 16, 3.2, 4.32, 12.3, 12.3, 7, 7},
        {48, 32, 6.4, 8.64, 41.1, 25.1, 32, 16}, // the size follows the smaller side
        {8, 8, 1.6, 2.6, 5.9, 5.9, 3, 3},        // the border is at least one pixel wide
    };
    for (const auto& c : cas) {
        const auto g = logique::geometrie_pastille(c.largeur, c.hauteur);
        ASSERT_TRUE(g) << c.largeur << 'x' << c.hauteur;
        EXPECT_DOUBLE_EQ(g->rayon, c.r);
        EXPECT_DOUBLE_EQ(g->rayon_exterieur, c.grand_r);
        EXPECT_DOUBLE_EQ(g->centre_x, c.cx);
        EXPECT_DOUBLE_EQ(g->centre_y, c.cy);
        EXPECT_EQ(g->premiere_colonne, c.colonne);
        EXPECT_EQ(g->premiere_rangee, c.rangee);
    }
    // Eight pixels is the smallest accepted side, and one side below it is enough for a refusal.
    EXPECT_FALSE(logique::geometrie_pastille(7, 32));
    EXPECT_FALSE(logique::geometrie_pastille(32, 7));
}

TEST(Pastille, DessinDansLeCoin) {
    const struct {
        std::uint32_t largeur, hauteur, colonne, rangee;
    } cas[] = {
        {48, 32, 32, 16},
        {32, 48, 16, 32},
        {16, 16, 8, 8}, // column and row 7 are visited but not covered
    };
    for (const auto& c : cas) {
        const Image vierge(c.largeur, c.hauteur, 0);
        Image image = vierge;
        image.dessiner(StatutLigne::pret);
        const Coin coin = coin_modifie(vierge, image);
        EXPECT_EQ(coin.colonne, c.colonne) << c.largeur << 'x' << c.hauteur;
        EXPECT_EQ(coin.rangee, c.rangee) << c.largeur << 'x' << c.hauteur;
    }
}

// One byte too few or too many is refused. 7x32 and 0x0 come with matching buffers and are refused
// for their dimensions alone. 65536 x 65536 is 2^32, which becomes 0 in 32-bit arithmetic, so the
// size check needs a wider type.
TEST(Pastille, ImageRefuseeLaisseeIntacte) {
    const struct {
        std::uint32_t largeur, hauteur;
        std::size_t octets;
    } cas[] = {
        {7, 32, std::size_t{7} * 32 * 4},
        {32, 7, std::size_t{32} * 7 * 4},
        {32, 32, std::size_t{32} * 32 * 4 - 1},
        {32, 32, std::size_t{32} * 32 * 4 + 1},
        {32, 32, std::size_t{31} * 32 * 4},
        {32, 32, 0},
        {0, 0, 0},
        {UINT32_MAX, 4, std::size_t{16} * 4},
        {65536, 65536, 16},
    };
    for (const auto& c : cas) {
        std::vector<std::uint8_t> pixels(c.octets, 0);
        dessiner_pastille(pixels, c.largeur, c.hauteur, StatutLigne::pret);
        EXPECT_EQ(pixels, std::vector<std::uint8_t>(c.octets, 0))
            << c.largeur << 'x' << c.hauteur << " in " << c.octets;
    }
}

TEST(Pastille, DessinerDeuxFoisRetoucheLesBords) {
    // Callers must draw on a fresh copy: partly covered pixels move again.
    Image image(32, 32, 0);
    image.dessiner(StatutLigne::pret);
    const Image une_fois = image;
    image.dessiner(StatutLigne::pret);
    EXPECT_EQ(image.pixel(25, 25), une_fois.pixel(25, 25));
    // A second pass blends more white over the 203 left by the first, while the opaque centre
    // keeps its colour.
    EXPECT_NE(image.pixel(31, 31), une_fois.pixel(31, 31));
}

} // namespace
