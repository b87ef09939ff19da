/*
 * Gives the arena setting for the engine only when nobody has chosen one: a value already present,
 * or the arena tunable named in the GLIBC_TUNABLES text, yields nullopt.
 */
#include "logique/arenes_memoire.h"

namespace logique {
namespace {

constexpr std::string_view reglage_arenes = "glibc.malloc.arena_max";

// Whether GLIBC_TUNABLES's "name=value" items, apart by ':', set `nom`.
bool regle(std::string_view reglages, std::string_view nom) {
    while (!reglages.empty()) {
        const auto fin = reglages.find(':');
        const auto element = reglages.substr(0, fin);
        const auto egal = element.find('=');
        if (egal != element.npos && element.substr(0, egal) == nom) {
            return true;
        }
        // The last item has no ':' after it; npos + 1 wraps to 0 and would start the same text
        // again without end.
        reglages = fin == reglages.npos ? std::string_view() : reglages.substr(fin + 1);
    }
    return false;
}

} // namespace

std::optional<std::string> arenes_memoire_moteur(std::optional<std::string_view> actuel,
                                                 std::optional<std::string_view> reglages) {
    if (actuel || (reglages && regle(*reglages, reglage_arenes))) {
        return std::nullopt;
    }
    return std::string(arenes_moteur);
}

} // namespace logique
