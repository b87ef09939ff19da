// Strict Base64 decoding (standard alphabet with its padding, no white space, no stray bits).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace logique {

// The decoded bytes, or nothing when the text is not canonical Base64.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decoder_base64(std::string_view texte);

} // namespace logique
