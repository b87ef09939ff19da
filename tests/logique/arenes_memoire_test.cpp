#include "logique/arenes_memoire.h"

#include <gtest/gtest.h>

namespace {

TEST(ArenesMemoire, AjouteAuxReglagesDeLUtilisateur) {
    const struct {
        std::optional<std::string> actuel;
        std::optional<std::string> attendu;
    } cas[] = {
        {std::nullopt, "glibc.malloc.arena_max=2"},
        {"", "glibc.malloc.arena_max=2"},
        {"glibc.malloc.tcache_count=0", "glibc.malloc.tcache_count=0:glibc.malloc.arena_max=2"},
        {"glibc.malloc.tcache_count=0:", "glibc.malloc.tcache_count=0:glibc.malloc.arena_max=2"},
        // The user's own number of heaps wins, wherever it is in the list.
        {"glibc.malloc.arena_max=8", std::nullopt},
        {"glibc.malloc.check=0:glibc.malloc.arena_max=1", std::nullopt},
        // Only a name counts: a longer name, or one without a value, does not.
        {"glibc.malloc.arena_max_x=1", "glibc.malloc.arena_max_x=1:glibc.malloc.arena_max=2"},
        {"xglibc.malloc.arena_max=1", "xglibc.malloc.arena_max=1:glibc.malloc.arena_max=2"},
        {"glibc.malloc.arena_max", "glibc.malloc.arena_max:glibc.malloc.arena_max=2"},
    };
    for (const auto& c : cas) {
        const std::optional<std::string_view> actuel =
            c.actuel ? std::optional<std::string_view>(*c.actuel) : std::nullopt;
        EXPECT_EQ(logique::reglages_glibc_moteur(actuel), c.attendu)
            << c.actuel.value_or("(absent)");
    }
}

} // namespace
