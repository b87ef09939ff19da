#include "logique/arenes_memoire.h"

namespace logique {

std::optional<std::string> reglages_glibc_moteur(std::optional<std::string_view> actuel) {
    const auto nom = reglage_arenes_moteur.substr(0, reglage_arenes_moteur.find('='));
    // "name=value" items apart by ':', as glibc reads them.
    for (std::string_view reste = actuel.value_or(""); !reste.empty();) {
        const auto fin = reste.find(':');
        const auto element = reste.substr(0, fin);
        if (element.substr(0, element.find('=')) == nom && element.find('=') != element.npos) {
            return std::nullopt;
        }
        reste = fin == reste.npos ? std::string_view() : reste.substr(fin + 1);
    }
    std::string valeur(actuel.value_or(""));
    if (!valeur.empty() && valeur.back() != ':') {
        valeur += ':';
    }
    valeur += reglage_arenes_moteur;
    return valeur;
}

} // namespace logique
