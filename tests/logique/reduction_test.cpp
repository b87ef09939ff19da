// Scaling the operator's icon down: sizes, colours kept, averaging by area with alpha.
#include "logique/image/reduction.h"

#include <gtest/gtest.h>

namespace {

using logique::ImageRgba;
using logique::reduire_image;

ImageRgba unie(std::uint32_t largeur, std::uint32_t hauteur, std::array<std::uint8_t, 4> couleur) {
    ImageRgba image{largeur, hauteur, {}};
    for (std::size_t i = 0; i < std::size_t{largeur} * hauteur; ++i) {
        image.pixels.insert(image.pixels.end(), couleur.begin(), couleur.end());
    }
    return image;
}

TEST(Reduction, TaillesEtCouleurUnieGardee) {
    const struct {
        std::uint32_t largeur, hauteur, cote_max, largeur_attendue, hauteur_attendue;
    } cas[] = {
        {4096, 4096, 256, 256, 256}, {4096, 1024, 256, 256, 64}, {300, 4096, 256, 19, 256},
        {4096, 1, 256, 256, 1},      {1000, 3, 256, 256, 1},     {256, 256, 256, 256, 256},
        {32, 32, 256, 32, 32},       {257, 100, 256, 256, 100},
    };
    for (const auto& c : cas) {
        const auto image = unie(c.largeur, c.hauteur, {200, 30, 40, 255});
        const auto reduite = reduire_image(image, c.cote_max);
        EXPECT_EQ(reduite.largeur, c.largeur_attendue) << c.largeur << "x" << c.hauteur;
        EXPECT_EQ(reduite.hauteur, c.hauteur_attendue) << c.largeur << "x" << c.hauteur;
        EXPECT_EQ(reduite, unie(c.largeur_attendue, c.hauteur_attendue, {200, 30, 40, 255}));
    }
}

TEST(Reduction, ImagesDeLaZoneAChaqueTailleAtteinte) {
    using Tailles = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    const struct {
        std::uint32_t largeur, hauteur;
        Tailles attendues;
    } cas[] = {
        {4096, 4096, {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}}},
        {256, 64, {{16, 4}, {22, 6}, {24, 6}, {32, 8}, {48, 12}, {64, 16}, {128, 32}}},
        {32, 32, {{16, 16}, {22, 22}, {24, 24}, {32, 32}}},
        {40, 40, {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {40, 40}}},
        {10, 12, {{10, 12}}}, // smaller than every size: never scaled up
    };
    for (const auto& c : cas) {
        const auto source = unie(c.largeur, c.hauteur, {200, 30, 40, 255});
        Tailles tailles;
        for (const auto& image : logique::images_zone(source)) {
            tailles.emplace_back(image.largeur, image.hauteur);
            EXPECT_EQ(image, unie(image.largeur, image.hauteur, {200, 30, 40, 255}));
        }
        EXPECT_EQ(tailles, c.attendues) << c.largeur << "x" << c.hauteur;
    }
}

TEST(Reduction, MoyenneParSurfaceAvecAlphaPremultiplie) {
    // Two by one: an opaque red pixel beside a transparent green one. The mean keeps the red
    // (the invisible green adds no colour) at half opacity.
    const ImageRgba image{2, 1, {255, 0, 0, 255, 0, 255, 0, 0}};
    EXPECT_EQ(reduire_image(image, 1), (ImageRgba{1, 1, {255, 0, 0, 128}}));
    // Black and white stripes one pixel wide average to mid grey.
    ImageRgba rayee{4, 2, {}};
    for (int i = 0; i < 8; ++i) {
        const std::uint8_t v = i % 2 == 0 ? 0 : 255;
        rayee.pixels.insert(rayee.pixels.end(), {v, v, v, 255});
    }
    EXPECT_EQ(reduire_image(rayee, 2), (ImageRgba{2, 1, {128, 128, 128, 255, 128, 128, 128, 255}}));
    // Three pixels into two: the middle one is shared half and half.
    const ImageRgba trois{3, 1, {0, 0, 0, 255, 90, 90, 90, 255, 180, 180, 180, 255}};
    EXPECT_EQ(reduire_image(trois, 2), (ImageRgba{2, 1, {30, 30, 30, 255, 150, 150, 150, 255}}));
}

} // namespace
