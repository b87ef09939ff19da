// The pace of what a page may ask at will: a burst, then one per interval.
#include "logique/cadence.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using std::chrono::milliseconds;

TEST(Cadence, UneRafalePuisLAllure) {
    logique::Cadence cadence{milliseconds(1000), 3};
    const struct {
        std::int64_t instant;
        std::int64_t attente;
    } cas[] = {
        {5000, 0},    {5000, 0},    {5000, 0}, // the burst
        {5000, 1000}, {5400, 600},             // then a slot a second
        {6000, 0},    {6000, 1000}, {9500, 0},
        {9500, 0},    {9500, 0}, // a quiet while gives the burst back, no more
        {9500, 1000},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(cadence.accepter(milliseconds(c.instant)), milliseconds(c.attente)) << c.instant;
    }
    // An action that waited its turn takes the slot.
    cadence.compter(milliseconds(10500));
    EXPECT_EQ(cadence.accepter(milliseconds(10500)), milliseconds(1000));
}

TEST(Cadence, UnFlotNePasseQuAuRythme) {
    logique::Cadence cadence{milliseconds(250), 8};
    int acceptees = 0;
    // A call every millisecond for a minute.
    for (std::int64_t t = 0; t < 60000; ++t) {
        acceptees += cadence.accepter(milliseconds(t)) == milliseconds::zero() ? 1 : 0;
    }
    EXPECT_EQ(acceptees, 8 + 60000 / 250 - 1);
}

} // namespace
