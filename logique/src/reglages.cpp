/*
 * Writes the settings as a JSON object with a fixed layout, and reads them back from text. The
 * writer emits every key in a fixed order; the reader accepts the same keys in any order, leaves
 * defaults where one is missing, and rejects the whole text when one has the wrong type. A new
 * setting has to be added on both sides.
 */
#include "logique/reglages.h"

#include "logique/marque.h"
#include "logique/texte/json_strict.h"
#include "logique/texte/texte_json.h"

namespace logique {

namespace {

using nlohmann::json;

// The value goes in as it is, so it must already be JSON, quotes included. The last line has no
// comma because JSON does not allow a trailing one.
void ajouter_ligne(std::string& sortie, std::string_view cle, std::string_view valeur,
                   bool derniere) {
    sortie.append("  \"").append(cle).append("\": ").append(valeur);
    sortie.append(derniere ? "\n" : ",\n");
}

std::string_view booleen(bool valeur) {
    return valeur ? "true" : "false";
}

// Null or a text; any other type makes the file invalid.
[[nodiscard]] bool lire_texte(const json& objet, std::string_view cle,
                              std::optional<std::string>& champ) {
    const auto trouve = objet.find(cle);
    if (trouve == objet.end() || trouve->is_null()) {
        return true;
    }
    if (!trouve->is_string()) {
        return false;
    }
    champ = trouve->get<std::string>();
    return true;
}

// A missing key keeps the default, but unlike for texts a null is refused.
[[nodiscard]] bool lire_booleen(const json& objet, std::string_view cle, bool& champ) {
    const auto trouve = objet.find(cle);
    if (trouve == objet.end()) {
        return true;
    }
    if (!trouve->is_boolean()) {
        return false;
    }
    champ = trouve->get<bool>();
    return true;
}

} // namespace

std::string serialiser_reglages(const Reglages& reglages) {
    std::string sortie = "{\n";
    ajouter_ligne(sortie, "instance", json_texte_ou_null(reglages.instance), false);
    ajouter_ligne(sortie, "marque", json_texte_ou_null(reglages.marque), false);
    ajouter_ligne(sortie, "demarrage_initialise", booleen(reglages.demarrage_initialise), false);
    ajouter_ligne(sortie, "fermeture_expliquee", booleen(reglages.fermeture_expliquee), false);
    // Only the final entry passes true; a setting added after it must take over that flag.
    ajouter_ligne(sortie, "langue", json_texte_ou_null(reglages.langue), true);
    sortie += '}';
    return sortie;
}

std::optional<Reglages> lire_reglages_texte(std::string_view texte) {
    const auto lu = lire_json_strict(texte);
    if (!lu || !lu->is_object()) {
        return std::nullopt;
    }
    Reglages reglages;
    // Reading stops at the first bad value, and the partly filled settings are dropped.
    if (!lire_texte(*lu, "instance", reglages.instance) ||
        !lire_texte(*lu, "marque", reglages.marque) ||
        !lire_booleen(*lu, "demarrage_initialise", reglages.demarrage_initialise) ||
        !lire_booleen(*lu, "fermeture_expliquee", reglages.fermeture_expliquee) ||
        !lire_texte(*lu, "langue", reglages.langue)) {
        return std::nullopt;
    }
    // Written by a version that kept longer names, or by hand.
    if (reglages.marque) {
        // The name is bounded on reading too, so the caller gets it already limited whatever the
        // text held.
        reglages.marque = borner_nom_marque(*reglages.marque);
    }
    return reglages;
}

} // namespace logique
