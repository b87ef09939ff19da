/*
 * Recognises a versioned per-user installation from a program's path, builds the paths inside one,
 * and changes its two pieces of state: the link to the version in use and the name of the version
 * set aside. Recognition climbs the path from the program upwards, while the builders join the
 * same folder names downwards, so a change of layout must reach both. Each write goes through a
 * hidden sibling, so the state being replaced stays in place until its successor is complete.
 */
#include "installation_utilisateur.h"

#include "coque/facilites/fichier_durable.h"

#include <fstream>

namespace plateforme {
namespace {

namespace fs = std::filesystem;

using disposition::dossier_programme;
using disposition::dossier_versions;
using disposition::fichier_version_ecartee;
using disposition::lien_courante;

// A new link or file is written under a hidden name beside it, then renamed over it.
fs::path a_cote(const fs::path& racine, std::string_view nom) {
    // Staying in the same folder keeps both names on one filesystem, which a rename needs. For
    // courante the result is .courante.nouvelle.
    return racine / ("." + std::string(nom) + ".nouvelle");
}

} // namespace

std::optional<InstallationUtilisateur> installation_utilisateur(const fs::path& programme) {
    // From /r/versions/1.2/bin/app, two steps up give /r/versions/1.2, and two more give the root
    // /r.
    const auto version = programme.parent_path().parent_path();
    if (programme.parent_path().filename() != dossier_programme ||
        version.parent_path().filename() != dossier_versions) {
        return std::nullopt;
    }
    const auto racine = version.parent_path().parent_path();
    std::error_code erreur;
    // The comparison is between the folders reached, not the text of the link, so a relative link
    // matches an absolute path. A dangling link or a failed lookup counts as no installation, and
    // so does a version the link no longer leads to.
    if (!fs::is_symlink(racine / lien_courante, erreur) ||
        !fs::equivalent(racine / lien_courante, version, erreur)) {
        return std::nullopt;
    }
    return InstallationUtilisateur{racine, version.filename().string()};
}

bool nom_de_version(std::string_view version) {
    return !version.empty() && version != "." && version != ".." &&
           version.find('/') == std::string_view::npos &&
           version.find('\0') == std::string_view::npos;
}

bool meme_programme(const fs::path& programme, const fs::path& autre) {
    // A relative path, or one ending in a slash, identifies no program, so it does not even match
    // itself.
    if (!programme.is_absolute() || programme.filename().empty()) {
        return false;
    }
    if (programme == autre) {
        return true;
    }
    // The versions folder of <racine>/versions/<v>/bin/<name>, as a path; nothing otherwise.
    const auto versions_de = [](const fs::path& chemin) -> std::optional<fs::path> {
        // Only the text of the path is examined, so a version whose folder has since been deleted
        // is still recognised.
        const auto version = chemin.parent_path().parent_path();
        if (chemin.parent_path().filename() != dossier_programme ||
            version.parent_path().filename() != dossier_versions ||
            !nom_de_version(version.filename().string())) {
            return std::nullopt;
        }
        return version.parent_path();
    };
    const auto le_mien = versions_de(programme);
    // The test of le_mien must come first: two paths outside any installation both give nothing,
    // and two empty optionals compare equal. With the same file name, /r/versions/1/bin/app and
    // /r/versions/2/bin/app both give /r/versions and match.
    return le_mien && autre.filename() == programme.filename() && versions_de(autre) == le_mien;
}

fs::path dossier_version(const fs::path& racine, std::string_view version) {
    return racine / dossier_versions / version;
}

fs::path programme_de_version(const fs::path& racine, std::string_view version,
                              std::string_view nom_programme) {
    return dossier_version(racine, version) / dossier_programme / nom_programme;
}

fs::path programme_courant(const fs::path& racine, std::string_view nom_programme) {
    return racine / lien_courante / dossier_programme / nom_programme;
}

std::expected<void, std::string> basculer(const fs::path& racine, std::string_view version) {
    const auto nouveau = a_cote(racine, lien_courante);
    std::error_code erreur;
    // A link left behind by an interrupted switch would make the creation below fail. The result
    // of this removal is not examined, since create_symlink sets the error afresh.
    fs::remove(nouveau, erreur);
    // Relative, so that the installation may be moved as a whole.
    fs::create_symlink(fs::path(dossier_versions) / version, nouveau, erreur);
    if (!erreur) {
        // The rename replaces the link itself rather than the folder it leads to, so there is no
        // moment without a link.
        fs::rename(nouveau, racine / lien_courante, erreur);
    }
    if (erreur) {
        fs::remove(nouveau, erreur);
        return std::unexpected("lien " + (racine / lien_courante).string() +
                               " non modifié : " + erreur.message());
    }
    return {};
}

std::optional<std::string> lire_version_ecartee(const fs::path& racine) {
    std::ifstream fichier(racine / fichier_version_ecartee);
    std::string version;
    // Reading one line drops the newline that ecarter_version adds. A missing or empty file, or a
    // name that could not be a version folder, reads as no version set aside.
    if (!std::getline(fichier, version) || !nom_de_version(version)) {
        return std::nullopt;
    }
    return version;
}

std::expected<void, std::string> ecarter_version(const fs::path& racine, std::string_view version) {
    return coque::remplacer_fichier(racine / fichier_version_ecartee,
                                    a_cote(racine, fichier_version_ecartee),
                                    std::string(version) + "\n", 0644);
}

} // namespace plateforme
