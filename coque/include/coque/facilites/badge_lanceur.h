// The badge on the application's launcher in a dock or task bar (Unity's LauncherEntry on
// Linux): the number of missed calls.
#pragma once

#include <cstdint>

namespace coque {

class BadgeLanceur {
public:
    virtual ~BadgeLanceur() = default;
    // From any thread; failures are ignored (no dock listens, or the bus is gone).
    virtual void publier(std::uint32_t compte, bool visible) = 0;
};

} // namespace coque
