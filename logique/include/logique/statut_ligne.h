// Registration status of the softphone's line, as the page reports it.
#pragma once

#include <cstdint>
#include <string_view>

namespace logique {

enum class StatutLigne : std::uint8_t {
    non_connecte = 0,
    connexion = 1,
    pret = 2,
    refuse = 3,
    hors_ligne = 4,
    sans_poste = 5,
};

// The status named by the page's code text. Whole text, case-sensitive; "arret" reads as connexion
// and every unknown text (the empty one included) as non_connecte.
[[nodiscard]] StatutLigne statut_de(std::string_view code) noexcept;

} // namespace logique
