/*
 * Locates, reads and writes the settings file and gives the path of the operator icon kept beside
 * it. Both paths hang from the configuration folder, and an absent folder travels up as an empty
 * optional. Reading never fails, falling back to default settings, whereas saving reports its
 * error as text.
 */
#include "coque/magasin_reglages.h"

#include "coque/facilites/fichier_durable.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace coque {

std::optional<std::filesystem::path> chemin_reglages(const Dossiers& dossiers) {
    auto dossier = dossiers.configuration();
    if (!dossier) {
        return std::nullopt;
    }
    return *dossier / "reglages.json";
}

std::optional<std::filesystem::path> chemin_icone_operateur(const Dossiers& dossiers) {
    auto dossier = dossiers.configuration();
    if (!dossier) {
        return std::nullopt;
    }
    return *dossier / "icone-operateur.png";
}

logique::Reglages lire_reglages(const Dossiers& dossiers) {
    const auto chemin = chemin_reglages(dossiers);
    if (!chemin) {
        return {};
    }
    std::ifstream fichier(*chemin, std::ios::binary);
    if (!fichier) {
        return {};
    }
    std::ostringstream contenu;
    contenu << fichier.rdbuf();
    if (fichier.bad()) {
        return {};
    }
    // Text that does not parse gives the same defaults as a missing file, so callers cannot tell
    // the two apart.
    return logique::lire_reglages_texte(contenu.str()).value_or(logique::Reglages{});
}

std::expected<void, std::string> enregistrer_reglages(const Dossiers& dossiers,
                                                      const logique::Reglages& r) {
    const auto chemin = chemin_reglages(dossiers);
    if (!chemin) {
        return std::unexpected(std::string(erreur_dossier_configuration));
    }
    std::error_code erreur;
    std::filesystem::create_directories(chemin->parent_path(), erreur);
    if (erreur) {
        return std::unexpected(erreur.message());
    }
    auto temporaire = *chemin;
    // Appending gives reglages.json.tmp, in the same folder as the target; replace_extension would
    // have dropped the .json part.
    temporaire += ".tmp";
    return remplacer_fichier(*chemin, temporaire, logique::serialiser_reglages(r));
}

} // namespace coque
