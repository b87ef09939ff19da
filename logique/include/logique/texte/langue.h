// Language of the shell's own texts: the account's, else the system interface's, else French.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace logique {

enum class Langue : std::uint8_t { fr = 0, en = 1 };

// Reads a bare two-letter tag, "fr" or "en" (ASCII case ignored, white space around allowed);
// nothing for any other text, regional tags such as "fr-FR" included.
[[nodiscard]] std::optional<Langue> langue_de(std::string_view texte) noexcept;

// "fr" or "en": the stored form.
[[nodiscard]] std::string_view texte_langue(Langue langue) noexcept;

// The start-up choice: the stored account language when it reads, else the first of the user's
// preferred interface languages (French when its code is "fr", English for any other), else French
// when the system names no language (none, or only "C" or "POSIX").
[[nodiscard]] Langue langue_initiale(const std::optional<std::string>& stockee,
                                     std::span<const std::string> preferees) noexcept;

} // namespace logique
