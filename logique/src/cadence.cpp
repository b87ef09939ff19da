#include "logique/cadence.h"

#include <algorithm>

namespace logique {

std::chrono::milliseconds Cadence::accepter(std::chrono::milliseconds maintenant) {
    const auto prochaine = std::max(prochaine_, maintenant);
    // The burst is the slots that may be taken ahead of the pace.
    if (prochaine - maintenant > tolerance_) {
        return prochaine - tolerance_ - maintenant;
    }
    prochaine_ = prochaine + intervalle_;
    return std::chrono::milliseconds::zero();
}

void Cadence::compter(std::chrono::milliseconds maintenant) {
    prochaine_ = std::max(prochaine_, maintenant) + intervalle_;
}

} // namespace logique
