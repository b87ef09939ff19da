/*
 * Maps a code to a StatutLigne by exact, case-sensitive match; "arret" counts as connexion, and an
 * unknown or empty code gives non_connecte.
 */
#include "logique/statut_ligne.h"

namespace logique {

StatutLigne statut_de(std::string_view code) noexcept {
    if (code == "connexion" || code == "arret") {
        return StatutLigne::connexion;
    }
    if (code == "pret") {
        return StatutLigne::pret;
    }
    if (code == "refuse") {
        return StatutLigne::refuse;
    }
    if (code == "hors_ligne") {
        return StatutLigne::hors_ligne;
    }
    if (code == "sans_poste") {
        return StatutLigne::sans_poste;
    }
    return StatutLigne::non_connecte;
}

} // namespace logique
