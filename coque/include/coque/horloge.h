// The system clocks, as the shell reads them. From any thread.
#pragma once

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

} // namespace coque
