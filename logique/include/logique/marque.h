// The operator's brand record that every instance publishes, and the checks on its icon answer
// that need no network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace logique {

struct Marque {
    std::string nom;
    // Address of the icon, absolute or relative to the instance; used only when deposited.
    std::string icone;
    bool icone_deposee = false;

    friend bool operator==(const Marque&, const Marque&) = default;
};

enum class ErreurMarque : std::uint8_t {
    json_invalide, // not JSON, trailing text, or a key given twice
    pas_un_objet,
    champ_invalide, // `nom` or `icone` missing, null for a field, or a value of the wrong type
};

// Reads one brand answer: an object with the texts `nom` and `icone` (possibly empty) and the
// optional boolean `icone_deposee` (false when absent); other keys are ignored.
[[nodiscard]] std::expected<Marque, ErreurMarque> lire_marque(std::string_view corps);

// Largest icon body accepted, in bytes (512 KiB; one byte more is refused).
inline constexpr std::size_t taille_max_icone = 524288;

// True for a Content-Type value made of printable ASCII (space included) and tabs only that starts
// with "image/png", letter case as written; parameters may follow.
[[nodiscard]] bool type_contenu_png_accepte(std::string_view valeur) noexcept;

} // namespace logique
