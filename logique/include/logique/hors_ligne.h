// While the portal cannot be reached: when to try again, and the address of the page that says so.
#pragma once

#include "logique/texte/langue.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace logique {

// The wait before the next attempt after `echecs` failed loads in a row (1 or more): 2 s,
// doubling at each failure, at most 60 s.
[[nodiscard]] std::chrono::seconds delai_nouvel_essai(std::uint32_t echecs) noexcept;

// coque://hors-ligne/index.html with, in its query, the page's texts in `langue`, the portal's
// origin and the time of the next attempt (seconds since 1970), each percent-encoded.
[[nodiscard]] std::string adresse_page_hors_ligne(Langue langue, std::string_view portail,
                                                  std::int64_t prochain_essai);

} // namespace logique
