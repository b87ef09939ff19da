/*
 * Works out how long to wait between attempts to reach the portal, and builds the address of the
 * offline page. The page receives its texts, the portal and the next attempt as query parameters.
 */
#include "logique/hors_ligne.h"

#include "logique/pont/origines_coque.h"
#include "logique/texte/catalogue.h"
#include "logique/url/pourcent.h"

#include <algorithm>

namespace logique {
namespace {

// Encoded as a form's values are: the page reads them with URLSearchParams.
void ajouter_parametre(std::string& adresse, std::string_view nom, std::string_view valeur) {
    adresse += adresse.ends_with(".html") ? '?' : '&';
    adresse += nom;
    adresse += '=';
    ajouter_pourcent(adresse, valeur, EnsembleCodage::formulaire);
}

} // namespace

// Doubles the first delay for each failure after the first, so 0 and 1 failures wait the same time
// and 3 wait four times as long, up to the maximum. The loop stops at the maximum, so a huge count
// cannot overflow the delay; the final min trims the last doubling.
std::chrono::seconds delai_nouvel_essai(std::uint32_t echecs) noexcept {
    auto delai = premier_delai_essai;
    for (std::uint32_t i = 1; i < echecs && delai < delai_essai_maximal; ++i) {
        delai *= 2;
    }
    return std::min(delai, delai_essai_maximal);
}

std::string adresse_page_hors_ligne(Langue langue, std::string_view portail,
                                    std::int64_t prochain_essai) {
    const auto textes = textes_hors_ligne(langue);
    std::string adresse(origines_coque::page_hors_ligne);
    ajouter_parametre(adresse, "langue", langue == Langue::en ? "en" : "fr");
    ajouter_parametre(adresse, "titre", textes.titre);
    ajouter_parametre(adresse, "explication", textes.explication);
    ajouter_parametre(adresse, "portail", portail);
    ajouter_parametre(adresse, "bouton", textes.bouton);
    ajouter_parametre(adresse, "prochain", textes.prochain);
    ajouter_parametre(adresse, "essai", std::to_string(prochain_essai));
    return adresse;
}

} // namespace logique
