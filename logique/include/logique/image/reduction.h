// Scaling a decoded image down, once, to the size the desktop can use: an operator's icon may
// come as 4096 pixels square, and every tray image is drawn from it.
#pragma once

#include "logique/image/png.h"

#include <array>
#include <cstdint>
#include <vector>

namespace logique {

// The largest side an operator's icon keeps after decoding.
inline constexpr std::uint32_t cote_max_icone = 256;

// The sizes panels draw a tray icon at (16 to 32 pixels, 48 and 64 on large or doubled scales,
// 128 on tripled ones), each published as an image of its own: a panel then takes the size it
// needs instead of scaling a large image down at every change.
inline constexpr std::array<std::uint32_t, 7> cotes_zone{16, 22, 24, 32, 48, 64, 128};

// The image with its larger side brought down to `cote_max` (aspect kept, each side at least
// one pixel), each pixel the area-weighted mean of the pixels it covers, with alpha
// premultiplied while averaging; an image that already fits is returned unchanged.
[[nodiscard]] ImageRgba reduire_image(const ImageRgba& image, std::uint32_t cote_max);

// The image at each size of cotes_zone that it reaches (never scaled up: panels do that), smallest
// first, without two images of the same size; the image itself when it is smaller than them all.
// Each is scaled from one copy first brought down to cote_max_icone, so that a 4096-pixel image
// is read once. Computed when the icon is decoded, not at each tray change.
[[nodiscard]] std::vector<ImageRgba> images_zone(const ImageRgba& image);

} // namespace logique
