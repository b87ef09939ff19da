/*
 * Reads the standard wall and steady clocks as whole seconds and milliseconds.
 */
#include "horloge_systeme.h"

#include <chrono>

namespace plateforme {

std::int64_t HorlogeSysteme::secondes_unix() const {
    using namespace std::chrono;
    const auto secondes = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    // A clock set before 1970 would count negative; it reads as 0.
    return secondes < 0 ? 0 : secondes;
}

std::int64_t HorlogeSysteme::millisecondes_monotones() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace plateforme
