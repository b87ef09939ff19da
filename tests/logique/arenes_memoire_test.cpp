#include "logique/arenes_memoire.h"

#include <gtest/gtest.h>

namespace {

TEST(ArenesMemoire, LeReglageDeLUtilisateurGagne) {
    using O = std::optional<std::string>;
    const struct {
        O actuel, reglages, attendu;
    } cas[] = {
        {std::nullopt, std::nullopt, "2"},
        {std::nullopt, "", "2"},
        {std::nullopt, "glibc.malloc.tcache_count=0", "2"},
        // The user's own number, in either variable, wherever it is in the list.
        {"8", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {std::nullopt, "glibc.malloc.arena_max=8", std::nullopt},
        {std::nullopt, "glibc.malloc.check=0:glibc.malloc.arena_max=1", std::nullopt},
        // Only a name with a value counts: a longer name, or one without a value, does not.
        {std::nullopt, "glibc.malloc.arena_max_x=1", "2"},
        {std::nullopt, "xglibc.malloc.arena_max=1", "2"},
        {std::nullopt, "glibc.malloc.arena_max", "2"},
    };
    const auto vue = [](const O& o) {
        return o ? std::optional<std::string_view>(*o) : std::nullopt;
    };
    for (const auto& c : cas) {
        EXPECT_EQ(logique::arenes_memoire_moteur(vue(c.actuel), vue(c.reglages)), c.attendu)
            << c.actuel.value_or("(absent)") << " " << c.reglages.value_or("(absent)");
    }
}

} // namespace
