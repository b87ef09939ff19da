// Strict JSON reading for outside input: the whole text is one JSON value, nothing trails it, and
// no object names a key twice (a plain parser keeps the last value and hides the ambiguity).
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace logique {

enum class ErreurJson { syntaxe, cle_en_double };

[[nodiscard]] std::expected<nlohmann::json, ErreurJson> lire_json_strict(std::string_view texte);

} // namespace logique
