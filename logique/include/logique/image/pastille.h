// The status dot drawn into the lower right corner of the notification-area icon.
#pragma once

#include "logique/statut_ligne.h"

#include <cstdint>
#include <optional>
#include <span>

namespace logique {

// Where the dot lies on an image: disc radius, outer (border) radius, centre, and the first column
// and row of the corner rectangle that the drawing visits.
struct GeometriePastille {
    double rayon;
    double rayon_exterieur;
    double centre_x, centre_y;
    std::uint32_t premiere_colonne, premiere_rangee;
};

// The dot's geometry for an image of this size; nothing when the image is under 8 pixels wide or
// high, or when the dot would start outside it.
[[nodiscard]] std::optional<GeometriePastille> geometrie_pastille(std::uint32_t largeur,
                                                                  std::uint32_t hauteur) noexcept;

// Draws an anti-aliased disc with a white border, coloured by the line status, onto RGBA pixels
// (4 bytes a pixel, alpha not premultiplied, rows top to bottom without gaps). Leaves the pixels
// untouched when the image is under 8 pixels wide or high, or when the buffer does not hold exactly
// largeur x hauteur pixels. Visits only the dot's corner rectangle and allocates nothing.
void dessiner_pastille(std::span<std::uint8_t> pixels, std::uint32_t largeur, std::uint32_t hauteur,
                       StatutLigne statut) noexcept;

} // namespace logique
