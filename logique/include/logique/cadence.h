// How often something that a page can ask for at will may happen: a burst, then a steady pace
// (a token bucket). Times are milliseconds of a monotonic clock.
#pragma once

#include <chrono>
#include <cstdint>

namespace logique {

class Cadence {
public:
    // `rafale` actions at once, then one every `intervalle`.
    constexpr Cadence(std::chrono::milliseconds intervalle, std::uint32_t rafale)
        : intervalle_(intervalle), tolerance_(intervalle * (rafale > 0 ? rafale - 1 : 0)) {}

    // Zero when an action may happen at `maintenant`, and it is counted; otherwise how long to
    // wait before one may, and nothing is counted.
    [[nodiscard]] std::chrono::milliseconds accepter(std::chrono::milliseconds maintenant);
    // Counts an action that happens at `maintenant` whatever the pace (one that waited its turn).
    void compter(std::chrono::milliseconds maintenant);

private:
    std::chrono::milliseconds intervalle_;
    std::chrono::milliseconds tolerance_;
    std::chrono::milliseconds prochaine_{
        std::chrono::milliseconds::min()}; // the steady pace's next slot
};

// What the shell allows a page, each a burst then a pace: call notifications (a real call shows
// at once; a flood is merged into its latest call), test notifications (the rest refused) and
// tray icon redraws (the latest state drawn once the wait is over).
inline constexpr Cadence cadence_appels{std::chrono::seconds(1), 3};
inline constexpr Cadence cadence_essais_notification{std::chrono::seconds(2), 3};
inline constexpr Cadence cadence_icone{std::chrono::milliseconds(250), 8};

} // namespace logique
