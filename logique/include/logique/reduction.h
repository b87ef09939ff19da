// Scaling a decoded image down, once, to the size the desktop can use: an operator's icon may
// come as 4096 pixels square, and every tray image is drawn from it.
#pragma once

#include "logique/png.h"

#include <cstdint>

namespace logique {

// The largest side an operator's icon keeps after decoding.
inline constexpr std::uint32_t cote_max_icone = 256;

// The image with its larger side brought down to `cote_max` (aspect kept, each side at least
// one pixel), each pixel the area-weighted mean of the pixels it covers, with alpha
// premultiplied while averaging; an image that already fits is returned unchanged.
[[nodiscard]] ImageRgba reduire_image(const ImageRgba& image, std::uint32_t cote_max);

} // namespace logique
