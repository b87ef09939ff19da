/*
 * Writes the JSON replies to two information requests by joining fixed keys, in a fixed order,
 * with encoded values.
 */
#include "logique/pont/resultats_pont.h"

namespace logique {

std::string resultat_bureau_infos(std::string_view version, std::string_view plateforme) {
    // The value helper supplies its own quotes, or a bare null, so the literals around it must not
    // add any.
    std::string resultat = "{\"version\":";
    resultat += json_texte_ou_null(version);
    resultat += ",\"plateforme\":";
    resultat += json_texte_ou_null(plateforme);
    // This piece also closes the object.
    resultat += R"(,"fonctions":["notification","etat","composer","demarrage","langue"]})";
    return resultat;
}

std::string resultat_premier_infos(Langue langue, std::optional<std::string_view> instance,
                                   std::string_view version) {
    std::string resultat = "{\"langue\":";
    resultat += json_texte_ou_null(texte_langue(langue));
    resultat += ",\"instance\":";
    resultat += json_texte_ou_null(instance);
    resultat += ",\"version\":";
    resultat += json_texte_ou_null(version);
    resultat += '}';
    return resultat;
}

} // namespace logique
