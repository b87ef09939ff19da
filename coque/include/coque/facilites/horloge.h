// The system clock, as the shell reads it: whole seconds since 1970-01-01 UTC. From any thread.
#pragma once

#include <cstdint>

namespace coque {

class Horloge {
public:
    virtual ~Horloge() = default;
    // Whole seconds since the Unix epoch; 0 when the clock reads earlier.
    [[nodiscard]] virtual std::int64_t secondes_unix() const = 0;
};

} // namespace coque
