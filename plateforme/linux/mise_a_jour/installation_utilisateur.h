// A per-user installation, as paquet/utilisateur/installer.sh lays it out under the user's XDG
// data folder (the names are disposition_installation.h's):
//   <racine>/versions/<version>/      one whole version: bin/, libexec/, share/, its scripts
//   <racine>/courante                 link to versions/<version>, the version in use
//   <racine>/version-ecartee          a newer version that did not start here and was rolled back
// Everything that names the version in use goes through the link, so switching versions is one
// rename.
#pragma once

#include "mise_a_jour/disposition_installation.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plateforme {

struct InstallationUtilisateur {
    std::filesystem::path racine;
    std::string version; // the version folder `programme` runs from
};

// The installation `programme` runs from, when it is <racine>/versions/<v>/bin/<program> and
// <racine>/courante leads to that version; nothing otherwise.
[[nodiscard]] std::optional<InstallationUtilisateur>
installation_utilisateur(const std::filesystem::path& programme);

// A version's folder name is a plain name, never a path ("", ".", ".." and "/" are refused).
[[nodiscard]] bool nom_de_version(std::string_view version);

// Whether `autre` is this program, `programme` (both absolute paths as the kernel names a
// process's executable): the same file name, or the program of another version of the same
// installation, <racine>/versions/<v>/bin/<the same name>, which an update runs beside it.
[[nodiscard]] bool meme_programme(const std::filesystem::path& programme,
                                  const std::filesystem::path& autre);

[[nodiscard]] std::filesystem::path dossier_version(const std::filesystem::path& racine,
                                                    std::string_view version);
// A version's program, by its own folder.
[[nodiscard]] std::filesystem::path programme_de_version(const std::filesystem::path& racine,
                                                         std::string_view version,
                                                         std::string_view nom_programme);
// The program through the link: what every start after an update runs.
[[nodiscard]] std::filesystem::path programme_courant(const std::filesystem::path& racine,
                                                      std::string_view nom_programme);

// Points the link at `version` in one rename; on failure the link is as it was.
[[nodiscard]] std::expected<void, std::string> basculer(const std::filesystem::path& racine,
                                                        std::string_view version);

[[nodiscard]] std::optional<std::string> lire_version_ecartee(const std::filesystem::path& racine);
[[nodiscard]] std::expected<void, std::string> ecarter_version(const std::filesystem::path& racine,
                                                               std::string_view version);

} // namespace plateforme
