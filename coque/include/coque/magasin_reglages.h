// The settings file reglages.json in the user's configuration folder.
#pragma once

#include "coque/facilites/dossiers.h"
#include "logique/reglages.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace coque {

// Error text when the configuration folder cannot be determined.
inline constexpr std::string_view erreur_dossier_configuration = "dossier de configuration";

[[nodiscard]] std::optional<std::filesystem::path> chemin_reglages(const Dossiers& dossiers);
// The operator's icon as last fetched, beside the settings.
[[nodiscard]] std::optional<std::filesystem::path> chemin_icone_operateur(const Dossiers& dossiers);

// Never fails: a missing, unreadable or invalid file gives the defaults, silently.
[[nodiscard]] logique::Reglages lire_reglages(const Dossiers& dossiers);

// Rewrites the whole file through reglages.json.tmp, from a copy of the settings: one writer at
// a time (Application::sauver_reglages), outside the settings lock.
[[nodiscard]] std::expected<void, std::string> enregistrer_reglages(const Dossiers& dossiers,
                                                                    const logique::Reglages& r);

} // namespace coque
