// Call links: reading a dialable number out of a tel: or callto: link.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace logique {

// True when the text, trimmed of white space, starts with "tel:" or "callto:" (ASCII case ignored).
[[nodiscard]] bool est_lien_appel(std::string_view texte);

// The number a call link dials: 1 to 32 of "0123456789*#", optionally preceded by "+"; nothing when
// the text is not a call link or carries no usable number.
[[nodiscard]] std::optional<std::string> lire_lien_appel(std::string_view texte);

} // namespace logique
