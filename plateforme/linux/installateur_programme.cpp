#include "installateur_programme.h"

#include "coque/fichier_durable.h"
#include "genre_installation.h"
#include "logique/executable.h"

namespace plateforme {

InstallateurProgramme::InstallateurProgramme(std::filesystem::path programme,
                                             std::string_view paquet)
    : programme_(std::move(programme)),
      systeme_(plateforme::mise_a_jour_par_le_systeme(programme_, paquet)) {}

std::expected<void, std::string>
InstallateurProgramme::installer(std::span<const std::uint8_t> paquet) {
    // A signed file that this machine cannot run would leave no program to start again.
    if (auto executable = logique::verifier_executable(paquet, logique::machine_courante());
        !executable) {
        return std::unexpected(executable.error());
    }
    const auto dossier = programme_.parent_path();
    // Same folder, so the rename is atomic; a running program keeps its old file open meanwhile.
    const auto temporaire = dossier / ("." + programme_.filename().string() + ".maj");
    const std::string_view contenu(reinterpret_cast<const char*>(paquet.data()), paquet.size());
    if (auto remplace = coque::remplacer_fichier(programme_, temporaire, contenu, 0755);
        !remplace) {
        std::error_code ignoree;
        std::filesystem::remove(temporaire, ignoree);
        // A system package lives in a folder only the package manager writes to.
        return std::unexpected("installation impossible dans " + dossier.string() + " : " +
                               remplace.error());
    }
    return {};
}

} // namespace plateforme
