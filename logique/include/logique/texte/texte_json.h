// Texts written as JSON strings by hand-built answers and files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace logique {

// The text as a JSON string (standard escaping, non-ASCII kept as UTF-8; an invalid UTF-8
// sequence becomes U+FFFD so that the output is always valid JSON), or null when absent.
[[nodiscard]] std::string json_texte_ou_null(std::optional<std::string_view> texte);

} // namespace logique
