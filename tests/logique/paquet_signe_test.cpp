// The version and platform a package's trusted comment names.
#include "logique/mise_a_jour/paquet_signe.h"

#include <gtest/gtest.h>

namespace {

using logique::lire_commentaire_paquet;
using logique::PaquetSigne;

TEST(CommentairePaquet, ChampsLus) {
    const struct {
        std::string_view commentaire;
        PaquetSigne attendu;
    } cas[] = {
        {"timestamp:1734350000\tfile:telephone-bureau\tversion:1.2.3\tplateforme:linux-x86_64",
         {"1.2.3", "linux-x86_64"}},
        {"plateforme:linux-aarch64\tversion:2.0.0-rc.1+7", {"2.0.0-rc.1+7", "linux-aarch64"}},
        // Free fields, and fields without a colon, are left alone.
        {"version:0.2.0\thashed\tplateforme:windows-x86_64\tnotes:a:b",
         {"0.2.0", "windows-x86_64"}},
    };
    for (const auto& c : cas) {
        const auto lu = lire_commentaire_paquet(c.commentaire);
        ASSERT_TRUE(lu.has_value()) << c.commentaire << " : " << lu.error();
        EXPECT_EQ(*lu, c.attendu) << c.commentaire;
    }
}

TEST(CommentairePaquet, RefusAvecRaison) {
    const struct {
        std::string_view commentaire;
        std::string_view raison;
    } cas[] = {
        {"timestamp:1734350000\tfile:telephone-bureau\thashed",
         "package signature names no version"},
        {"", "package signature names no version"},
        {"telephone-bureau 0.2.0", "package signature names no version"},
        {"version:0.2.0", "package signature names no platform"},
        // Space-separated is not the format: one field whose name is "version".
        {"version:0.2.0 plateforme:linux-x86_64", "package signature names no platform"},
        {"version:0.2.0\tplateforme:linux-x86_64\tversion:9.0.0",
         "package signature names \"version\" twice"},
        {"plateforme:a\tversion:0.2.0\tplateforme:b",
         "package signature names \"plateforme\" twice"},
        {"version:0.2\tplateforme:linux-x86_64",
         "package signature names an invalid version: \"0.2\""},
        {"version:\tplateforme:linux-x86_64", "package signature names an invalid version: \"\""},
    };
    for (const auto& c : cas) {
        const auto lu = lire_commentaire_paquet(c.commentaire);
        ASSERT_FALSE(lu.has_value()) << c.commentaire;
        EXPECT_EQ(lu.error(), c.raison) << c.commentaire;
    }
}

} // namespace
