// Texts of the desktop notifications, as plain text, and the XML escape that formats with markup
// need.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace logique {

// Texts that a page hands over are cut to this many characters.
inline constexpr std::size_t longueur_max_notification = 120;

// A notification's text, plain: its first `longueur_max` characters (control characters dropped
// but counted); invalid UTF-8 is read as U+FFFD. Each platform escapes it for its own format. The
// shell's own sentences pass a larger bound so that they are never cut mid-word.
[[nodiscard]] std::string texte_notification(std::string_view texte,
                                             std::size_t longueur_max = longueur_max_notification);

// &, <, >, " and ' escaped, for an XML text node, a double-quoted attribute or notification
// body markup.
[[nodiscard]] std::string echapper_xml(std::string_view texte);

} // namespace logique
