/*
 * Parses JSON and refuses an object that repeats a key, which nlohmann::json alone would accept
 * while keeping a single value. A callback watches the keys during the parse, and the verdict is
 * given once it has ended.
 */
#include "logique/texte/json_strict.h"

#include <set>
#include <vector>

namespace logique {

std::expected<nlohmann::json, ErreurJson> lire_json_strict(std::string_view texte) {
    using nlohmann::json;
    // A stack with one set of keys for each object still open: {"a":{"a":1}} passes, {"a":1,"a":2}
    // does not.
    std::vector<std::set<std::string>> cles_par_objet;
    bool doublon = false;
    const json::parser_callback_t surveiller = [&](int, json::parse_event_t evenement,
                                                   json& valeur) {
        switch (evenement) {
        case json::parse_event_t::object_start:
            cles_par_objet.emplace_back();
            break;
        case json::parse_event_t::object_end:
            if (!cles_par_objet.empty()) {
                cles_par_objet.pop_back();
            }
            break;
        case json::parse_event_t::key:
            if (!cles_par_objet.empty() &&
                !cles_par_objet.back().insert(valeur.get<std::string>()).second) {
                doublon = true;
            }
            break;
        default:
            break;
        }
        return true;
    };
    json resultat = json::parse(texte.begin(), texte.end(), surveiller, false);
    // Syntax is tested first, so a malformed text that also repeats a key reports syntaxe.
    if (resultat.is_discarded()) {
        return std::unexpected(ErreurJson::syntaxe);
    }
    if (doublon) {
        return std::unexpected(ErreurJson::cle_en_double);
    }
    return resultat;
}

} // namespace logique
