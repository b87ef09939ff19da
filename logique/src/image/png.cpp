#include "logique/image/png.h"

#include <cstring>
#include <png.h>

// libpng reports errors with longjmp, which skips C++ destructors. Every function below that
// calls setjmp therefore holds only trivially destructible locals; the objects that own memory
// (the libpng structures, the pixel buffer, the row table) live in decoder_png, whose frame a
// longjmp never crosses.

namespace logique {
namespace {

struct Source {
    const std::uint8_t* octets;
    std::size_t taille;
    std::size_t position;
    bool tronquee;
};

[[noreturn]] void sur_erreur(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void sur_avertissement(png_structp, png_const_charp) {}

void lire_octets(png_structp png, png_bytep destination, std::size_t longueur) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (longueur > source->taille - source->position) {
        source->tronquee = true;
        png_error(png, "truncated");
    }
    std::memcpy(destination, source->octets + source->position, longueur);
    source->position += longueur;
}

class StructuresPng {
public:
    StructuresPng()
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, sur_erreur,
                                      sur_avertissement)),
          info_(png_ != nullptr ? png_create_info_struct(png_) : nullptr) {}
    ~StructuresPng() {
        if (png_ != nullptr) {
            png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr);
        }
    }
    StructuresPng(const StructuresPng&) = delete;
    StructuresPng& operator=(const StructuresPng&) = delete;

    [[nodiscard]] bool pretes() const noexcept { return png_ != nullptr && info_ != nullptr; }
    [[nodiscard]] png_structp png() const noexcept { return png_; }
    [[nodiscard]] png_infop info() const noexcept { return info_; }

private:
    png_structp png_;
    png_infop info_;
};

struct Format {
    png_uint_32 largeur;
    png_uint_32 hauteur;
    std::size_t octets_par_ligne;
    int canaux;
    int profondeur;
};

std::uint32_t lire_u32_grand_boutien(const std::uint8_t* p) noexcept {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// IHDR must be the first chunk: its width and height sit at fixed offsets. Looking at them here
// refuses a small file that declares a huge image before libpng sizes any buffer from them.
bool taille_declaree_excessive(std::span<const std::uint8_t> octets) noexcept {
    constexpr std::size_t fin_dimensions = 8 + 4 + 4 + 8;
    if (octets.size() < fin_dimensions || std::memcmp(octets.data() + 12, "IHDR", 4) != 0) {
        return false; // libpng refuses these itself
    }
    return lire_u32_grand_boutien(octets.data() + 16) > cote_maximal_png ||
           lire_u32_grand_boutien(octets.data() + 20) > cote_maximal_png;
}

bool lire_format(png_structp png, png_infop info, Format* format) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_user_limits(png, cote_maximal_png, cote_maximal_png);
    png_read_info(png, info);
    png_set_expand(png); // palette to RGB, gray below 8 bits to 8 bits, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER); // only where no alpha channel exists
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    format->largeur = png_get_image_width(png, info);
    format->hauteur = png_get_image_height(png, info);
    format->octets_par_ligne = png_get_rowbytes(png, info);
    format->canaux = png_get_channels(png, info);
    format->profondeur = png_get_bit_depth(png, info);
    return true;
}

bool lire_pixels(png_structp png, png_infop info, png_bytepp lignes) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_read_image(png, lignes);
    png_read_end(png, info); // checks the chunks after the image data through IEND
    return true;
}

} // namespace

std::expected<ImageRgba, ErreurPng> decoder_png(std::span<const std::uint8_t> octets) {
    constexpr std::size_t taille_signature = 8;
    const std::size_t debut = octets.size() < taille_signature ? octets.size() : taille_signature;
    if (debut == 0 || png_sig_cmp(octets.data(), 0, debut) != 0) {
        return std::unexpected(ErreurPng::pas_png);
    }
    if (octets.size() < taille_signature) {
        return std::unexpected(ErreurPng::tronquee);
    }
    if (taille_declaree_excessive(octets)) {
        return std::unexpected(ErreurPng::trop_grande);
    }

    StructuresPng structures;
    if (!structures.pretes()) {
        return std::unexpected(ErreurPng::invalide);
    }
    Source source{octets.data(), octets.size(), 0, false};
    png_set_read_fn(structures.png(), &source, lire_octets);

    const auto echec = [&source] {
        return std::unexpected(source.tronquee ? ErreurPng::tronquee : ErreurPng::invalide);
    };

    Format format{};
    if (!lire_format(structures.png(), structures.info(), &format)) {
        return echec();
    }
    if (format.largeur == 0 || format.hauteur == 0 || format.largeur > cote_maximal_png ||
        format.hauteur > cote_maximal_png || format.canaux != 4 || format.profondeur != 8 ||
        format.octets_par_ligne != std::size_t{format.largeur} * 4) {
        return std::unexpected(ErreurPng::invalide);
    }

    ImageRgba image;
    image.largeur = format.largeur;
    image.hauteur = format.hauteur;
    image.pixels.resize(format.octets_par_ligne * format.hauteur);
    std::vector<png_bytep> lignes(format.hauteur);
    for (std::size_t y = 0; y < lignes.size(); ++y) {
        lignes[y] = image.pixels.data() + y * format.octets_par_ligne;
    }
    if (!lire_pixels(structures.png(), structures.info(), lignes.data())) {
        return echec();
    }
    return image;
}

} // namespace logique
