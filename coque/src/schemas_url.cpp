/*
 * Picks a tel or callto link out of a program's arguments and returns it parsed and written out
 * again; anything else gives no link.
 */
#include "coque/schemas_url.h"

#include "logique/url/url.h"

namespace coque {

std::optional<std::string> lien_transmis(const std::vector<std::string>& arguments) {
    // Exactly one argument after the first: an extra one refuses the link too.
    if (arguments.size() != 2) {
        return std::nullopt;
    }
    const auto url = logique::analyser_url(arguments[1]);
    if (!url || (url->schema != "tel" && url->schema != "callto")) {
        return std::nullopt;
    }
    return logique::serialiser_url(*url);
}

std::vector<std::string> liens_de_lancement(const std::vector<std::string>& arguments) {
    if (auto lien = lien_transmis(arguments)) {
        return {std::move(*lien)};
    }
    return {};
}

} // namespace coque
