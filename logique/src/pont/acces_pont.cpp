#include "logique/pont/acces_pont.h"

#include "logique/pont/origines_coque.h"
#include "logique/url/url.h"

namespace logique {

std::string normaliser_origine(std::string_view origine) {
    // Our local scheme is not special, so the URL parser would give it an opaque origin; the
    // engine reports it as scheme://host, which is what identifies our own pages.
    for (const auto locale : {origines_coque::origine_pages, origines_coque::origine_hors_ligne}) {
        if (origine == locale || origine == std::string(locale) + "/") {
            return std::string(locale);
        }
    }
    const auto url = analyser_url(origine);
    if (!url) {
        return "null";
    }
    return origine_serialisee(*url);
}

bool appel_autorise(Commande commande, std::string_view origine_appelant,
                    const std::optional<std::string>& origine_accordee) {
    if (origine_appelant == "null") {
        return false;
    }
    switch (ensemble_de(commande)) {
    case EnsemblePermissions::premier_ecran:
        return origine_appelant == origines_coque::origine_pages;
    case EnsemblePermissions::hors_ligne:
        return origine_appelant == origines_coque::origine_hors_ligne;
    case EnsemblePermissions::pont_softphone:
        return origine_accordee && origine_appelant == *origine_accordee;
    }
    return false;
}

} // namespace logique
