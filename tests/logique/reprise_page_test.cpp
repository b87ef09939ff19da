// The wait before reloading a page whose content process keeps ending.
#include "logique/reprise_page.h"

#include <gtest/gtest.h>

namespace {

using logique::DecisionReprise;

TEST(ReprisePage, LAttenteDoubleJusquACinqMinutesPuisRepartApresUneMinuteStable) {
    logique::EtatReprise etat;
    std::int64_t maintenant = 1'000'000;
    // A page that crashes as soon as it is loaded again.
    const std::int64_t attendus[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 300, 300, 300};
    std::int64_t precedent = 0;
    for (const auto attendu : attendus) {
        const auto decision = logique::apres_arret(etat, maintenant);
        EXPECT_EQ(decision, (DecisionReprise{attendu, attendu != precedent})) << attendu;
        precedent = attendu;
        maintenant += decision.delai + 2; // loaded, then crashed two seconds later
    }
    // Held for 59 seconds after its reload: still the longest wait, no new line.
    maintenant += 57;
    EXPECT_EQ(logique::apres_arret(etat, maintenant), (DecisionReprise{300, false}));
    // Held for a minute: a crash counts as a first one again.
    maintenant += 300 + 60;
    EXPECT_EQ(logique::apres_arret(etat, maintenant), (DecisionReprise{1, true}));
    EXPECT_EQ(logique::apres_arret(etat, maintenant + 1), (DecisionReprise{2, true}));
}

} // namespace
