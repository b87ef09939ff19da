// While the portal cannot be reached: when to try again, and the address of the page that says so.
#pragma once

#include "logique/texte/langue.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace logique {

// The retry timings: the first wait, doubled at each further failure up to the longest.
inline constexpr std::chrono::seconds premier_delai_essai{2};
inline constexpr std::chrono::seconds delai_essai_maximal{60};

// The wait before the next attempt after `echecs` failed loads in a row (1 or more).
[[nodiscard]] std::chrono::seconds delai_nouvel_essai(std::uint32_t echecs) noexcept;

// coque://hors-ligne/index.html with, in its query, the page's texts in `langue`, the portal's
// origin and the time of the next attempt (seconds since 1970), each percent-encoded.
[[nodiscard]] std::string adresse_page_hors_ligne(Langue langue, std::string_view portail,
                                                  std::int64_t prochain_essai);

} // namespace logique
