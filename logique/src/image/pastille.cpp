#include "logique/image/pastille.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace logique {
namespace {

using Couleur = std::array<double, 3>;

constexpr Couleur gris{139, 150, 163};
constexpr Couleur vert{23, 163, 74};
constexpr Couleur rouge{217, 45, 32};
constexpr double blanc = 255;
constexpr std::uint32_t cote_min = 8;

Couleur couleur_de(StatutLigne statut) noexcept {
    switch (statut) {
    case StatutLigne::pret:
        return vert;
    case StatutLigne::refuse:
    case StatutLigne::hors_ligne:
        return rouge;
    case StatutLigne::non_connecte:
    case StatutLigne::connexion:
    case StatutLigne::sans_poste:
        break;
    }
    return gris;
}

// Compares without ever forming largeur x hauteur x 4, which can exceed 64 bits.
bool taille_exacte(std::size_t octets, std::uint32_t largeur, std::uint32_t hauteur) noexcept {
    if (octets % 4 != 0) {
        return false;
    }
    const std::size_t nb_pixels = octets / 4;
    return nb_pixels % largeur == 0 && nb_pixels / largeur == hauteur;
}

double borner(double v, double bas, double haut) noexcept {
    return std::clamp(v, bas, haut);
}

// std::round rounds halves away from zero.
std::uint8_t octet(double v) noexcept {
    return static_cast<std::uint8_t>(borner(std::round(v), 0, 255));
}

} // namespace

std::optional<GeometriePastille> geometrie_pastille(std::uint32_t largeur,
                                                    std::uint32_t hauteur) noexcept {
    if (largeur < cote_min || hauteur < cote_min) {
        return std::nullopt;
    }
    // The size follows the smaller side; the border is 7 % of it, at least one pixel.
    const double m = std::min(largeur, hauteur);
    const double r = 0.2 * m;
    const double grand_r = r + std::max(0.07 * m, 1.0);
    // The disc touches the right and bottom edges; the border runs past them.
    const double cx = largeur - r - 0.5;
    const double cy = hauteur - r - 0.5;
    const double x0 = std::max(std::floor(cx - grand_r), 0.0);
    const double y0 = std::max(std::floor(cy - grand_r), 0.0);
    if (x0 >= largeur || y0 >= hauteur) {
        return std::nullopt;
    }
    return GeometriePastille{
        r, grand_r, cx, cy, static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0)};
}

void dessiner_pastille(std::span<std::uint8_t> pixels, std::uint32_t largeur, std::uint32_t hauteur,
                       StatutLigne statut) noexcept {
    const auto g = geometrie_pastille(largeur, hauteur);
    if (!g || !taille_exacte(pixels.size(), largeur, hauteur)) {
        return;
    }
    const Couleur couleur = couleur_de(statut);
    for (std::uint32_t y = g->premiere_rangee; y < hauteur; ++y) {
        for (std::uint32_t x = g->premiere_colonne; x < largeur; ++x) {
            const double dx = x - g->centre_x;
            const double dy = y - g->centre_y;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Share of the pixel covered by the whole dot, then by the coloured disc alone.
            const double a = borner(g->rayon_exterieur - d + 0.5, 0, 1);
            if (a == 0) {
                continue;
            }
            const double k = borner(g->rayon - d + 0.5, 0, 1);
            const std::size_t i = (std::size_t{y} * largeur + x) * 4;
            for (std::size_t c = 0; c < 3; ++c) {
                const double teinte = couleur[c] * k + blanc * (1 - k);
                pixels[i + c] = octet(teinte * a + pixels[i + c] * (1 - a));
            }
            pixels[i + 3] = octet(255 * a + pixels[i + 3] * (1 - a));
        }
    }
}

} // namespace logique
