/*
 * Decides from the file system who updates the program, and which path to it stays valid across
 * updates. Ownership is looked up first in dpkg's file lists, then inferred from write access to
 * the program's folder. The durable path is worked out separately, from the folder layout and the
 * `courante` link. File system errors in the link checks lead to the unchanged path.
 */
#include "genre_installation.h"

#include <fstream>
#include <unistd.h>

namespace plateforme {
namespace {

// dpkg lists a package's files in <name>.list, or <name>:<arch>.list for a multi-arch one.
bool liste_par_dpkg(const std::filesystem::path& programme, std::string_view paquet,
                    const std::filesystem::path& info_dpkg) {
    std::error_code erreur;
    // A missing or unreadable folder gives an empty range through `erreur`, so the answer is then
    // false.
    for (const auto& entree : std::filesystem::directory_iterator(info_dpkg, erreur)) {
        const auto nom = entree.path().filename().string();
        // The 5 is the length of ".list". For package "abc", "abc.list" (8 = 3 + 5) and
        // "abc:amd64.list" pass, while "abc-doc.list" is refused.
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
    // For /r/versions/2/bin/p, `version` is /r/versions/2 and `racine` is /r; the result can then
    // be /r/courante/bin/p.
    const auto version = programme.parent_path().parent_path();
    const auto racine = version.parent_path().parent_path();
    if (programme.parent_path().filename() != "bin" ||
        version.parent_path().filename() != "versions") {
        return programme;
    }
    const auto lien = racine / "courante";
    std::error_code erreur;
    // The link must lead to the version running now, otherwise the returned path would name
    // another copy.
    if (!std::filesystem::is_symlink(lien, erreur) ||
        !std::filesystem::equivalent(lien, version, erreur)) {
        return programme;
    }
    return lien / "bin" / programme.filename();
}

std::optional<std::string> mise_a_jour_par_le_systeme(const std::filesystem::path& programme,
                                                      std::string_view paquet,
                                                      const std::filesystem::path& info_dpkg) {
    if (liste_par_dpkg(programme, paquet, info_dpkg)) {
        return programme.string() + " appartient au paquet " + std::string(paquet);
    }
    const auto dossier = programme.parent_path();
    // The folder's permission counts, not the file's: an update writes a temporary file beside the
    // program and renames it.
    if (::access(dossier.c_str(), W_OK) != 0) {
        return "dossier " + dossier.string() + " non modifiable";
    }
    return std::nullopt;
}

} // namespace plateforme
