// PNG decoding to plain 8-bit RGBA, for images received from outside (the operator's icon).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace logique {

// 8-bit RGBA, not premultiplied, rows top to bottom with no gap between them.
struct ImageRgba {
    std::uint32_t largeur = 0;
    std::uint32_t hauteur = 0;
    std::vector<std::uint8_t> pixels;

    bool operator==(const ImageRgba&) const = default;
};

enum class ErreurPng {
    pas_png,     // the bytes do not start with the PNG signature
    trop_grande, // declared width or height above cote_maximal_png
    tronquee,    // the data ends before the image does
    invalide,    // any other fault: bad chunk, CRC, compressed data, format
};

// Larger images are refused from their header, before anything is allocated for them.
inline constexpr std::uint32_t cote_maximal_png = 4096;

// Every PNG colour type and depth is converted to RGBA: palettes expanded, tRNS turned into
// alpha, gray copied to r, g and b, samples below 8 bits scaled up (v * 255 / (2^depth - 1)),
// 16-bit samples cut to their high byte (v >> 8), opaque alpha added where the image has none.
// No gamma, colour-space, background or significant-bits processing is applied.
[[nodiscard]] std::expected<ImageRgba, ErreurPng> decoder_png(std::span<const std::uint8_t> octets);

} // namespace logique
