// Unpacking a verified release archive as a new version of a per-user installation: a
// <name>-<version>-<platform>/ tree (the per-user archive), unpacked with tar into a temporary
// folder beside the other versions and renamed to versions/<version> only once it holds a whole
// version: its program (an executable for this machine), its watcher, its install script and its
// version file naming the signed version.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace plateforme {

// `archive` is the verified file. On success versions/<version> is that release; on failure
// nothing is left of it (an earlier folder of the same version, never the one in use, is
// replaced).
[[nodiscard]] std::expected<void, std::string>
deballer_version(const std::filesystem::path& archive, const std::filesystem::path& racine,
                 const std::string& version, const std::string& nom_programme);

} // namespace plateforme
