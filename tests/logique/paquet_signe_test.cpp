// The version, platform and file a package's trusted comment names, and the checks an update
// makes of a signature before and after fetching the package.
#include "logique/mise_a_jour/paquet_signe.h"

#include <gtest/gtest.h>

namespace {

using logique::lire_commentaire_paquet;
using logique::PaquetSigne;

// A comment is a list of tab-separated name:value fields in free order. Version and platform are
// required, while a missing file gives std::nullopt, as in the second case.
TEST(CommentairePaquet, ChampsLus) {
    const struct {
        std::string_view commentaire;
        PaquetSigne attendu;
    } cas[] = {
        {"timestamp:1734350000\tfile:telephone-bureau\tversion:1.2.3\tplateforme:linux-x86_64",
         {"1.2.3", "linux-x86_64", "telephone-bureau"}},
        {"plateforme:linux-aarch64\tversion:2.0.0-rc.1+7",
         {"2.0.0-rc.1+7", "linux-aarch64", std::nullopt}},
        // Free fields, and fields without a colon, are left alone.
        {"version:0.2.0\thashed\tplateforme:windows-x86_64\tnotes:a:b",
         {"0.2.0", "windows-x86_64", std::nullopt}},
        {"file:a.tar.gz\tversion:0.2.0\tplateforme:linux-x86_64",
         {"0.2.0", "linux-x86_64", "a.tar.gz"}},
    };
    for (const auto& c : cas) {
        const auto lu = lire_commentaire_paquet(c.commentaire);
        // Stops the test before *lu is read on a failed result. GoogleTest evaluates the streamed
        // message only when the check fails, so lu.error() is not reached on success.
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
        {"file:a.deb\tversion:0.2.0\tplateforme:a\tfile:a.tar.gz",
         "package signature names \"file\" twice"},
        {"version:0.2\tplateforme:linux-x86_64",
         "package signature names an invalid version: \"0.2\""},
        {"version:\tplateforme:linux-x86_64", "package signature names an invalid version: \"\""},
    };
    for (const auto& c : cas) {
        const auto lu = lire_commentaire_paquet(c.commentaire);
        ASSERT_FALSE(lu.has_value()) << c.commentaire;
        // Compares the whole message, quoted value included, so rewording a reason in the parser
        // means changing this table too.
        EXPECT_EQ(lu.error(), c.raison) << c.commentaire;
    }
}

// Query and fragment are not part of the name. An address with no path, one that ends in a slash
// and text that is no address all give an empty name rather than an error, and the host is not
// taken for a file.
TEST(NomFichierPaquet, DernierSegmentDeLAdresse) {
    const struct {
        std::string_view adresse;
        std::string_view nom;
    } cas[] = {
        {"https://maj.exemple/bureau/0.2.0/telephone-bureau-0.2.0-linux-x86_64.tar.gz",
         "telephone-bureau-0.2.0-linux-x86_64.tar.gz"},
        {"https://maj.exemple/p.tar.gz?jeton=x#y", "p.tar.gz"},
        {"https://maj.exemple/dossier/", ""},
        {"https://maj.exemple", ""},
        {"pas une adresse", ""},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(logique::nom_fichier_paquet(c.adresse), c.nom) << c.adresse;
    }
}

} // namespace
