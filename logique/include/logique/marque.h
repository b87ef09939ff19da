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

// Longest brand name, in characters, that the program keeps and shows: the name read from the
// instance and the one read from the settings are cut there (borner_nom_marque), so the window
// title, the tray and the settings file never carry more. An operator's name is a few words.
inline constexpr std::size_t longueur_max_nom_marque = 64;

// The name's first longueur_max_nom_marque characters, never cutting a UTF-8 sequence in two
// (a stray byte counts as one character). Shorter names are returned unchanged.
[[nodiscard]] std::string borner_nom_marque(std::string_view nom);

// Reads one brand answer: an object with the texts `nom` (bounded, see above) and `icone`
// (possibly empty) and the optional boolean `icone_deposee` (false when absent); other keys are
// ignored.
[[nodiscard]] std::expected<Marque, ErreurMarque> lire_marque(std::string_view corps);

// Largest icon body accepted, in bytes (512 KiB; one byte more is refused).
inline constexpr std::size_t taille_max_icone = 524288;

// True for a Content-Type value made of printable ASCII (space included) and tabs only that starts
// with "image/png", letter case as written; parameters may follow.
[[nodiscard]] bool type_contenu_png_accepte(std::string_view valeur) noexcept;

} // namespace logique
