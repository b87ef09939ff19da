#include "logique/role_audio.h"

#include <gtest/gtest.h>

namespace {

TEST(RoleAudio, AjouteAuxProprietesDeLUtilisateur) {
    const struct {
        std::optional<std::string> actuel;
        bool role_fixe;
        std::optional<std::string> attendu;
    } cas[] = {
        {std::nullopt, false, "media.role=phone"},
        {"", false, "media.role=phone"},
        {"application.name=Test", false, "application.name=Test media.role=phone"},
        {"a=b ", false, "a=b media.role=phone"},
        // The user's own role wins, wherever it is set.
        {"media.role=music", false, std::nullopt},
        {"a=b   media.role='video'", false, std::nullopt},
        {std::nullopt, true, std::nullopt},
        {"a=b", true, std::nullopt},
        // Only a key counts: a value or a longer key that contains the name does not.
        {"a='x media.role=music'", false, "a='x media.role=music' media.role=phone"},
        {R"(a="x \" media.role=y")", false, R"(a="x \" media.role=y" media.role=phone)"},
        {"media.role.x=1", false, "media.role.x=1 media.role=phone"},
        {"xmedia.role=1", false, "xmedia.role=1 media.role=phone"},
        // Unterminated quotes: read to the end, as the sound library would refuse it anyway.
        {"a='media.role=1", false, "a='media.role=1 media.role=phone"},
    };
    for (const auto& c : cas) {
        const std::optional<std::string_view> actuel =
            c.actuel ? std::optional<std::string_view>(*c.actuel) : std::nullopt;
        EXPECT_EQ(logique::proprietes_audio_appel(actuel, c.role_fixe), c.attendu)
            << c.actuel.value_or("(absent)") << " " << c.role_fixe;
    }
}

} // namespace
