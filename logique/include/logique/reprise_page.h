// When to load the softphone page again after its content process ended abnormally: at once is
// a busy loop when the page crashes at every load, so the wait doubles from 1 second up to 5
// minutes, and starts again from 1 second once the page has held for a minute.
#pragma once

#include <cstdint>
#include <optional>

namespace logique {

inline constexpr std::int64_t premier_delai_reprise = 1; // seconds
inline constexpr std::int64_t delai_max_reprise = 300;   // seconds
inline constexpr std::int64_t duree_page_stable = 60;    // seconds

struct EtatReprise {
    std::optional<std::int64_t> rechargement; // when the last reload was due, seconds since 1970
    std::int64_t delai = 0;                   // the last wait, seconds
};

struct DecisionReprise {
    std::int64_t delai = 0;      // seconds to wait before reloading
    bool nouvelle_etape = false; // the first crash or a longer wait: worth a log line
    friend bool operator==(const DecisionReprise&, const DecisionReprise&) = default;
};

// A crash at `maintenant` (seconds since 1970): how long to wait, and the state updated.
[[nodiscard]] DecisionReprise apres_arret(EtatReprise& etat, std::int64_t maintenant) noexcept;

} // namespace logique
