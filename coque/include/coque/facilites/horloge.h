// The system clocks, as the shell reads them. From any thread.
#pragma once

#include <chrono>
#include <cstdint>

namespace coque {

class Horloge {
public:
    virtual ~Horloge() = default;
    // Whole seconds since the Unix epoch; 0 when the clock reads earlier.
    [[nodiscard]] virtual std::int64_t secondes_unix() const = 0;
    // Milliseconds of a clock that never goes back (since an unspecified start), for short
    // intervals.
    [[nodiscard]] virtual std::int64_t millisecondes_monotones() const = 0;
};

// Milliseconds of the monotonic clock, for the paces of logique/cadence.h. From any thread.
[[nodiscard]] inline std::chrono::milliseconds instant_monotone() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace coque
