/*
 * Renders optional text as a JSON string or null; invalid UTF-8 becomes U+FFFD instead of making
 * dump() throw.
 */
#include "logique/texte/texte_json.h"

#include <nlohmann/json.hpp>

namespace logique {

std::string json_texte_ou_null(std::optional<std::string_view> texte) {
    if (!texte) {
        return "null";
    }
    return nlohmann::json(std::string(*texte))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace logique
