// Text on its way into the log, which a page, a server or a file must not be able to forge or
// flood: a message stays one line, and outside text has a bounded length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace logique {

// Longest outside text (in characters) a log message carries.
inline constexpr std::size_t longueur_max_exterieur = 300;

// Outside text as a message may quote it: its first 300 characters, then "…" when it was longer.
// Never cuts a UTF-8 sequence in two.
[[nodiscard]] std::string extrait_journal(std::string_view texte);

// The message as one line: control characters (C0, DEL, C1, line and paragraph separators)
// written as \n, \r, \t or \xHH / \uHHHH escapes. Text without them is returned unchanged.
[[nodiscard]] std::string ligne_journal(std::string_view texte);

} // namespace logique
