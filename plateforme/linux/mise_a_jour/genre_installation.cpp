/*
 * Decides who updates the program from where its file lies. Ownership by dpkg is looked up first,
 * then write access to the folder, and only a program that passes both is tested for the per-user
 * layout. The reason found on the way travels with the answer as text for the log.
 */
#include "genre_installation.h"

#include "installation_utilisateur.h"

#include <fstream>
#include <unistd.h>

namespace plateforme {
namespace {

// dpkg lists a package's files in <name>.list, or <name>:<arch>.list for a multi-arch one.
bool liste_par_dpkg(const std::filesystem::path& programme, std::string_view paquet,
                    const std::filesystem::path& info_dpkg) {
    std::error_code erreur;
    // Where dpkg's folder does not exist, the iterator starts at its end and the answer is false,
    // which leaves the decision to the folder's permissions.
    for (const auto& entree : std::filesystem::directory_iterator(info_dpkg, erreur)) {
        const auto nom = entree.path().filename().string();
        // For a package foo, foo.list passes by its length (3 + 5) and foo:amd64.list by the colon
        // at index 3, while foo-dev.list is skipped.
        if (!nom.ends_with(".list") || !nom.starts_with(paquet) ||
            (nom.size() != paquet.size() + 5 && nom[paquet.size()] != ':')) {
            continue;
        }
        std::ifstream liste(entree.path());
        for (std::string ligne; std::getline(liste, ligne);) {
            // The same file by another name counts too (/bin is /usr/bin on merged systems).
            if (std::filesystem::path(ligne).filename() == programme.filename() &&
                (ligne == programme.string() ||
                 std::filesystem::equivalent(ligne, programme, erreur))) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

std::filesystem::path chemin_durable(const std::filesystem::path& programme) {
    if (const auto installation = installation_utilisateur(programme)) {
        return programme_courant(installation->racine, programme.filename().string());
    }
    return programme;
}

std::optional<std::string> mise_a_jour_par_le_systeme(const std::filesystem::path& programme,
                                                      std::string_view paquet,
                                                      const std::filesystem::path& info_dpkg) {
    if (liste_par_dpkg(programme, paquet, info_dpkg)) {
        return programme.string() + " appartient au paquet " + std::string(paquet);
    }
    const auto dossier = programme.parent_path();
    // Asks the system rather than reading mode bits, so a read-only mount counts as not writable
    // too.
    if (::access(dossier.c_str(), W_OK) != 0) {
        return "dossier " + dossier.string() + " non modifiable";
    }
    return std::nullopt;
}

coque::Installation genre_installation(const std::filesystem::path& programme,
                                       std::string_view paquet,
                                       const std::filesystem::path& info_dpkg) {
    // Comes before the layout test: a program in a per-user tree whose folder cannot be written is
    // still reported as the system's.
    if (auto systeme = mise_a_jour_par_le_systeme(programme, paquet, info_dpkg)) {
        return {coque::GenreInstallation::systeme, std::move(*systeme)};
    }
    if (installation_utilisateur(programme)) {
        return {coque::GenreInstallation::utilisateur, ""};
    }
    return {coque::GenreInstallation::isolee,
            programme.string() + " n'est pas dans une installation par utilisateur"};
}

} // namespace plateforme
