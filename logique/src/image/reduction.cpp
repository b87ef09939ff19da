/*
 * Shrinks RGBA images by averaging the source area under each target pixel, and derives from one
 * image a set of icon sizes. couvertures computes the weights for one axis; reduire_image applies
 * them across and then down, keeping doubles between the two passes so that rounding happens once.
 * images_zone calls reduire_image for each size until the image no longer changes.
 */
#include "logique/image/reduction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace logique {
namespace {

// The source pixels one target pixel covers along one axis, with the share of each.
struct Couverture {
    // Index of the first source pixel covered; parts[k] is the weight of pixel debut + k.
    std::uint32_t debut = 0;
    std::vector<double> parts;
};

// The weights of one target pixel add up to 1, apart from floating-point error. From 5 pixels to
// 2, the scale is 2.5: the first target pixel takes 0.4, 0.4 and 0.2 of pixels 0 to 2, the second
// 0.2, 0.4 and 0.4 of pixels 2 to 4.
std::vector<Couverture> couvertures(std::uint32_t source, std::uint32_t cible) {
    const double echelle = static_cast<double>(source) / cible;
    std::vector<Couverture> resultat(cible);
    for (std::uint32_t i = 0; i < cible; ++i) {
        const double debut = i * echelle;
        // Rounding in the product could pass the end of the source, hence the bound.
        const double fin = std::min((i + 1) * echelle, static_cast<double>(source));
        auto& couverture = resultat[i];
        couverture.debut = static_cast<std::uint32_t>(debut);
        for (auto j = couverture.debut; j < source && j < fin; ++j) {
            const double part = std::min(fin, j + 1.0) - std::max(debut, static_cast<double>(j));
            couverture.parts.push_back(part / echelle);
        }
    }
    return resultat;
}

std::uint8_t octet(double valeur) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(valeur), 0L, 255L));
}

} // namespace

ImageRgba reduire_image(const ImageRgba& image, std::uint32_t cote_max) {
    const auto plus_grand = std::max(image.largeur, image.hauteur);
    // Never enlarges: an image that already fits comes back as a copy, as does one whose buffer
    // does not match its dimensions, which the loops below would read out of bounds.
    if (cote_max == 0 || plus_grand <= cote_max ||
        image.pixels.size() != std::size_t{image.largeur} * image.hauteur * 4) {
        return image;
    }
    const double echelle = static_cast<double>(cote_max) / plus_grand;
    const auto cote = [&](std::uint32_t n) {
        // Keeps a thin side from vanishing: 1000 x 2 reduced to 100 gives 0.2 for the height,
        // rounded to 0 and raised to 1.
        return std::clamp(static_cast<std::uint32_t>(std::lround(n * echelle)), 1u, cote_max);
    };
    const auto largeur = cote(image.largeur);
    const auto hauteur = cote(image.hauteur);
    const auto horizontales = couvertures(image.largeur, largeur);
    const auto verticales = couvertures(image.hauteur, hauteur);

    // Across first, each source row at a time: premultiplied r, g, b and alpha per pixel.
    using Pixel = std::array<double, 4>;
    // Target width by source height: only the horizontal axis is reduced at this stage.
    std::vector<Pixel> lignes(std::size_t{largeur} * image.hauteur);
    for (std::uint32_t y = 0; y < image.hauteur; ++y) {
        const auto* source = image.pixels.data() + std::size_t{y} * image.largeur * 4;
        for (std::uint32_t x = 0; x < largeur; ++x) {
            Pixel somme{};
            const auto& c = horizontales[x];
            for (std::size_t k = 0; k < c.parts.size(); ++k) {
                const auto* p = source + (c.debut + k) * 4;
                const double alpha = p[3] / 255.0;
                for (int canal = 0; canal < 3; ++canal) {
                    somme[static_cast<std::size_t>(canal)] += c.parts[k] * p[canal] * alpha;
                }
                somme[3] += c.parts[k] * p[3];
            }
            lignes[std::size_t{y} * largeur + x] = somme;
        }
    }
    ImageRgba resultat{largeur, hauteur,
                       std::vector<std::uint8_t>(std::size_t{largeur} * hauteur * 4)};
    for (std::uint32_t y = 0; y < hauteur; ++y) {
        const auto& c = verticales[y];
        for (std::uint32_t x = 0; x < largeur; ++x) {
            Pixel somme{};
            for (std::size_t k = 0; k < c.parts.size(); ++k) {
                const auto& p = lignes[(c.debut + k) * largeur + x];
                for (std::size_t canal = 0; canal < 4; ++canal) {
                    somme[canal] += c.parts[k] * p[canal];
                }
            }
            auto* cible = resultat.pixels.data() + (std::size_t{y} * largeur + x) * 4;
            // Dividing by alpha undoes the premultiplication. Opaque red averaged equally with a
            // fully transparent green pixel has red 127.5 and alpha 0.5, so it stays pure red at
            // 255, with alpha 128. A fully transparent result gets black, which avoids dividing by
            // zero.
            const double alpha = somme[3] / 255.0;
            for (std::size_t canal = 0; canal < 3; ++canal) {
                cible[canal] = alpha > 0 ? octet(somme[canal] / alpha) : 0;
            }
            cible[3] = octet(somme[3]);
        }
    }
    return resultat;
}

// Stopping at the first repeated size relies on cotes_zone being in ascending order. With sizes
// 16, 24 and 32, a 20 x 20 source would give 16 x 16 and 20 x 20, then stop.
std::vector<ImageRgba> images_zone(const ImageRgba& image) {
    const auto source = reduire_image(image, cote_max_icone);
    std::vector<ImageRgba> images;
    for (const auto cote : cotes_zone) {
        auto reduite = reduire_image(source, cote);
        if (!images.empty() && images.back().largeur == reduite.largeur &&
            images.back().hauteur == reduite.hauteur) {
            break; // the image fits: every larger size would be the same image
        }
        images.push_back(std::move(reduite));
    }
    return images;
}

} // namespace logique
