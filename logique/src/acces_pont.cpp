#include "logique/acces_pont.h"

#include "logique/origines_coque.h"
#include "logique/url.h"

namespace logique {

EnsemblePermissions ensemble_de(Commande commande) noexcept {
    // Every command named: a new one does not build until it is given its set.
    switch (commande) {
    case Commande::premier_infos:
    case Commande::configurer_instance:
        return EnsemblePermissions::premier_ecran;
    case Commande::reessayer_portail:
        return EnsemblePermissions::hors_ligne;
    case Commande::bureau_infos:
    case Commande::bureau_etat:
    case Commande::bureau_appel_entrant:
    case Commande::bureau_fin_appel:
    case Commande::bureau_numero:
    case Commande::bureau_demarrage:
    case Commande::bureau_essai_notification:
    case Commande::bureau_langue:
        return EnsemblePermissions::pont_softphone;
    }
    return EnsemblePermissions::pont_softphone;
}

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
