// Log lines cannot be forged or flooded by outside text.
#include "logique/texte/texte_journal.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using logique::extrait_journal;
using logique::ligne_journal;

TEST(TexteJournal, UneLigneResteUneLigne) {
    const struct {
        std::string_view texte;
        std::string_view ligne;
    } cas[] = {
        {"mise à jour 0.1.0 → 0.2.0 : téléchargement",
         "mise à jour 0.1.0 → 0.2.0 : téléchargement"},
        {"a\nb", "a\\nb"},
        {"a\r\n1700000000 quitter", "a\\r\\n1700000000 quitter"},
        {"\ttab", "\\ttab"},
        {std::string_view("nul\0fin", 7), "nul\\x00fin"},
        {"\x1b[2Jeffacé\x7f", "\\x1b[2Jeffacé\\x7f"},
        {"suivant\xc2\x85ligne", "suivant\\u0085ligne"},
        {"s\xe2\x80\xa8l\xe2\x80\xa9p", "s\\u2028l\\u2029p"},
        // Other characters, invalid UTF-8 included, stay as they are.
        {"\xc2\xa0\xe2\x80\xa7\xff\xc2", "\xc2\xa0\xe2\x80\xa7\xff\xc2"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(ligne_journal(c.texte), c.ligne) << c.texte;
    }
}

TEST(TexteJournal, LeTexteExterieurEstCoupeA300Caracteres) {
    EXPECT_EQ(extrait_journal(std::string(300, 'a')), std::string(300, 'a'));
    EXPECT_EQ(extrait_journal(std::string(301, 'a')), std::string(300, 'a') + "…");
    EXPECT_EQ(extrait_journal(std::string(100000, 'a')), std::string(300, 'a') + "…");
    // Characters, not bytes: 300 two-byte letters are kept whole, the 301st goes.
    std::string e_accent;
    for (int i = 0; i < 301; ++i) {
        e_accent += "é";
    }
    EXPECT_EQ(extrait_journal(e_accent), e_accent.substr(0, 600) + "…");
    EXPECT_EQ(extrait_journal(""), "");
}

TEST(FusionJournal, UnGenreNEcritQuUneLigneParMinutePuisSonCompte) {
    using Lignes = std::vector<std::string>;
    logique::FusionJournal fusion;
    const struct {
        std::string_view genre;
        std::string texte;
        std::int64_t secondes;
        Lignes ecrites;
    } cas[] = {
        {"navigation refusée",
         "navigation refusée (javascript)",
         1000,
         {"navigation refusée (javascript)"}},
        {"navigation refusée", "navigation refusée (data)", 1001, {}},
        // Another kind has its own minute; a line that is never merged goes out at once.
        {"langue du compte", "langue du compte : en", 1002, {"langue du compte : en"}},
        {"", "quitter", 1003, {"quitter"}},
        {"navigation refusée", "navigation refusée (file)", 1059, {}},
        // The minute is over: the count of the merged ones (the last of them quoted), then the
        // line.
        {"navigation refusée",
         "navigation refusée (tel)",
         1060,
         {"navigation refusée (file) (2 fois de plus)", "navigation refusée (tel)"}},
        // A kind with nothing merged leaves no count; a due count goes out with any line.
        {"langue du compte", "langue du compte : fr", 1062, {"langue du compte : fr"}},
        {"langue du compte", "langue du compte : en", 1063, {}},
        {"", "démarrage", 1200, {"langue du compte : en (1 fois de plus)", "démarrage"}},
        // A clock set back ends the minute too.
        {"navigation refusée", "navigation refusée (a)", 1201, {"navigation refusée (a)"}},
        {"navigation refusée", "navigation refusée (b)", 1202, {}},
        {"navigation refusée",
         "navigation refusée (c)",
         500,
         {"navigation refusée (b) (1 fois de plus)", "navigation refusée (c)"}},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(fusion.recevoir(c.genre, c.texte, c.secondes), c.ecrites) << c.texte;
    }
    EXPECT_EQ(fusion.recevoir("navigation refusée", "navigation refusée (d)", 501), Lignes{});
    EXPECT_EQ(fusion.vider(), Lignes{"navigation refusée (d) (1 fois de plus)"});
    EXPECT_EQ(fusion.vider(), Lignes{});
}

TEST(FusionJournal, UnFlotQuiDureAttendDeuxFoisPlusChaqueFoisJusquAUneHeure) {
    const auto ecrites = [](std::int64_t secondes, int par_seconde) {
        logique::FusionJournal fusion;
        std::size_t n = 0;
        for (std::int64_t s = 0; s < secondes; ++s) {
            for (int i = 0; i < par_seconde; ++i) {
                n += fusion.recevoir("navigation refusée", "navigation refusée (x)", s).size();
            }
        }
        return n;
    };
    // Lines at 0 s, then 1, 2, 4, 8 and 16 minutes later, each but the last with its count.
    EXPECT_EQ(ecrites(3600, 1000), 6u + 5u);
    // Then one wait an hour: a day of flooding is a few dozen lines.
    EXPECT_LE(ecrites(86400, 10), 2u * 24 + 12);
    // A kind that calms down starts again from a minute.
    logique::FusionJournal fusion;
    for (const std::int64_t s : {0, 1, 60, 61, 180, 181}) {
        (void)fusion.recevoir("g", "g", s);
    }
    EXPECT_EQ(fusion.recevoir("g", "g", 2000),
              (std::vector<std::string>{"g (1 fois de plus)", "g"}));
    EXPECT_EQ(fusion.recevoir("g", "g", 2001), std::vector<std::string>{});
    EXPECT_EQ(fusion.recevoir("g", "g", 2060),
              (std::vector<std::string>{"g (1 fois de plus)", "g"}));
}

} // namespace
