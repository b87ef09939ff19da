// Small UTF-8 text helpers shared by the readers of typed or received text.
#pragma once

#include <string>
#include <string_view>

namespace logique {

// Unicode White_Space property (tab, LF, VT, FF, CR, space, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
[[nodiscard]] bool est_blanc(char32_t c) noexcept;

// The text without Unicode white space at both ends. Invalid UTF-8 is never trimmed.
[[nodiscard]] std::string_view rogner(std::string_view utf8) noexcept;

// Unicode control characters (general category Cc: U+0000..U+001F, U+007F..U+009F) and the line
// and paragraph separators U+2028, U+2029: what would break a one-line text.
[[nodiscard]] bool interdit_sur_une_ligne(char32_t c) noexcept;

// The text without the characters interdit_sur_une_ligne names, for outside text shown as one
// line (a brand name, a page title); each invalid UTF-8 sequence becomes U+FFFD.
[[nodiscard]] std::string sur_une_ligne(std::string_view utf8);

// True when any Unicode white-space character occurs in the text.
[[nodiscard]] bool contient_blanc(std::string_view utf8) noexcept;

// Code points of the text; each invalid UTF-8 sequence becomes U+FFFD.
[[nodiscard]] std::u32string decoder_utf8(std::string_view utf8);

// Appends the UTF-8 form of one code point.
void ajouter_utf8(std::string& sortie, char32_t c);

[[nodiscard]] constexpr char minuscule_ascii(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares ignoring ASCII letter case only.
[[nodiscard]] bool egal_sans_casse_ascii(std::string_view a, std::string_view b) noexcept;
[[nodiscard]] bool commence_sans_casse_ascii(std::string_view texte,
                                             std::string_view prefixe) noexcept;

} // namespace logique
