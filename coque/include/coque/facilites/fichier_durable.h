// Replacing a small file so that a crash or a power cut leaves either the old or the new content,
// never an empty or half-written file. Implemented once per platform.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace coque {

// Writes `contenu` to `temporaire` (created or truncated), flushes it to the disk, renames it onto
// `cible` and flushes the folder. On failure the error is the system's description, `cible` is
// untouched, and the temporary file may stay behind. `mode` gives the new file's permissions.
[[nodiscard]] std::expected<void, std::string>
remplacer_fichier(const std::filesystem::path& cible, const std::filesystem::path& temporaire,
                  std::string_view contenu, unsigned mode = 0600);

} // namespace coque
