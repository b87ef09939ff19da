// The bridge's commands: each one's name and who may call it, in one table. A new command is
// added here; its reader and its action are cases of switches without `default:`, so the
// compiler asks for them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace logique {

enum class Commande : std::uint8_t {
    bureau_infos,
    bureau_etat,
    bureau_appel_entrant,
    bureau_fin_appel,
    bureau_numero,
    bureau_demarrage,
    bureau_essai_notification,
    bureau_langue,
    premier_infos,
    configurer_instance,
    reessayer_portail,
};

// Who may call: the shell's own first-run page, its page for an unreachable portal, or the
// origin the bridge was granted to.
enum class EnsemblePermissions : std::uint8_t { premier_ecran, hors_ligne, pont_softphone };

struct DescriptionCommande {
    Commande commande;
    std::string_view nom; // compared as a whole text, case-sensitively
    EnsemblePermissions ensemble;
};

inline constexpr std::array commandes_pont{
    DescriptionCommande{Commande::bureau_infos, "bureau_infos",
                        EnsemblePermissions::pont_softphone},
    DescriptionCommande{Commande::bureau_etat, "bureau_etat", EnsemblePermissions::pont_softphone},
    DescriptionCommande{Commande::bureau_appel_entrant, "bureau_appel_entrant",
                        EnsemblePermissions::pont_softphone},
    DescriptionCommande{Commande::bureau_fin_appel, "bureau_fin_appel",
                        EnsemblePermissions::pont_softphone},
    DescriptionCommande{Commande::bureau_numero, "bureau_numero",
                        EnsemblePermissions::pont_softphone},
    DescriptionCommande{Commande::bureau_demarrage, "bureau_demarrage",
                        EnsemblePermissions::pont_softphone},
    DescriptionCommande{Commande::bureau_essai_notification, "bureau_essai_notification",
                        EnsemblePermissions::pont_softphone},
    DescriptionCommande{Commande::bureau_langue, "bureau_langue",
                        EnsemblePermissions::pont_softphone},
    DescriptionCommande{Commande::premier_infos, "premier_infos",
                        EnsemblePermissions::premier_ecran},
    DescriptionCommande{Commande::configurer_instance, "configurer_instance",
                        EnsemblePermissions::premier_ecran},
    DescriptionCommande{Commande::reessayer_portail, "reessayer_portail",
                        EnsemblePermissions::hors_ligne},
};

// Each command has its row, at the position of its value, so that a lookup is an index.
consteval bool table_complete() {
    for (std::size_t i = 0; i < commandes_pont.size(); ++i) {
        if (static_cast<std::size_t>(commandes_pont[i].commande) != i) {
            return false;
        }
    }
    return static_cast<std::size_t>(Commande::reessayer_portail) + 1 == commandes_pont.size();
}
static_assert(table_complete(), "every Commande has its row in commandes_pont, in order");

[[nodiscard]] constexpr const DescriptionCommande& description(Commande commande) noexcept {
    return commandes_pont[static_cast<std::size_t>(commande)];
}

[[nodiscard]] constexpr std::optional<Commande> commande_de(std::string_view nom) noexcept {
    for (const auto& d : commandes_pont) {
        if (d.nom == nom) {
            return d.commande;
        }
    }
    return std::nullopt;
}

[[nodiscard]] constexpr std::string_view nom_commande(Commande commande) noexcept {
    return description(commande).nom;
}

[[nodiscard]] constexpr EnsemblePermissions ensemble_de(Commande commande) noexcept {
    return description(commande).ensemble;
}

} // namespace logique
