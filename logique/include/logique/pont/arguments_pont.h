// Arguments of the bridge commands: each command reads its keys from the JSON argument object in a
// fixed order, and the first missing or mistyped key ends the call with one standard error.
#pragma once

#include "logique/pont/commandes_pont.h"

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace logique {

// "argument invalide pour <commande> : <clé>"
[[nodiscard]] std::string erreur_argument(std::string_view commande, std::string_view cle);
// "commande inconnue : <nom>"
[[nodiscard]] std::string erreur_commande_inconnue(std::string_view nom);

struct ArgumentsEtat {
    std::string ligne;
    std::uint32_t manques = 0;
    bool en_appel = false;
};

struct ArgumentsAppelEntrant {
    std::string titre;
    std::string corps;
    std::string repondre;
    std::string refuser;
};

struct ArgumentsEssaiNotification {
    std::string titre;
    std::string corps;
};

struct ArgumentsLangue {
    std::string langue;
};

// Absent or null `actif` asks for the current state; a boolean sets it.
struct ArgumentsDemarrage {
    std::optional<bool> actif;
};

struct ArgumentsConfigurer {
    std::string adresse;
};

// Each reader takes the argument object as received (null when the page sent none) and returns the
// arguments, or the standard argument error naming its command and the first bad key.
[[nodiscard]] std::expected<ArgumentsEtat, std::string>
lire_arguments_etat(const nlohmann::json& arguments);
[[nodiscard]] std::expected<ArgumentsAppelEntrant, std::string>
lire_arguments_appel_entrant(const nlohmann::json& arguments);
[[nodiscard]] std::expected<ArgumentsEssaiNotification, std::string>
lire_arguments_essai_notification(const nlohmann::json& arguments);
[[nodiscard]] std::expected<ArgumentsLangue, std::string>
lire_arguments_langue(const nlohmann::json& arguments);
[[nodiscard]] std::expected<ArgumentsDemarrage, std::string>
lire_arguments_demarrage(const nlohmann::json& arguments);
[[nodiscard]] std::expected<ArgumentsConfigurer, std::string>
lire_arguments_configurer(const nlohmann::json& arguments);

} // namespace logique
