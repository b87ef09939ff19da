// Which kind of installation the program runs from: one the system's package manager updates
// (dpkg owns the program, or the user cannot write its folder), one the user installed in their
// home, which updates itself, or none at all (a build tree, a loose copy).
#pragma once

#include "coque/facilites/installateur.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plateforme {

// The reason the system updates `programme` (for the log), or nothing for a per-user
// installation. `paquet` is the Debian package's name; `info_dpkg` where dpkg lists each
// installed package's files.
[[nodiscard]] std::optional<std::string>
mise_a_jour_par_le_systeme(const std::filesystem::path& programme, std::string_view paquet,
                           const std::filesystem::path& info_dpkg = "/var/lib/dpkg/info");

// The kind of installation of `programme`, with its reason for the log.
[[nodiscard]] coque::Installation
genre_installation(const std::filesystem::path& programme, std::string_view paquet,
                   const std::filesystem::path& info_dpkg = "/var/lib/dpkg/info");

// The path that names the program across updates, for what outlives this run (the sign-in entry):
// in a per-user installation, <root>/versions/<v>/bin/<program> runs through the <root>/courante
// link, which an update switches to the next version; any other path is returned as it is.
[[nodiscard]] std::filesystem::path chemin_durable(const std::filesystem::path& programme);

} // namespace plateforme
