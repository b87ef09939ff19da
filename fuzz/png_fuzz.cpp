// Any bytes: the PNG decoder returns an error or an RGBA image of a size it allows, never
// crashes, and releases everything on its error paths (libpng's longjmp included).
#include "logique/image/png.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const auto image = logique::decoder_png({donnees, taille});
    if (image) {
        if (image->largeur == 0 || image->hauteur == 0 ||
            image->largeur > logique::cote_maximal_png ||
            image->hauteur > logique::cote_maximal_png ||
            image->pixels.size() != std::size_t{image->largeur} * image->hauteur * 4) {
            std::abort();
        }
    }
    return 0;
}
