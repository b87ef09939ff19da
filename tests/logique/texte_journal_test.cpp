// Log lines cannot be forged or flooded by outside text.
#include "logique/texte/texte_journal.h"

#include <gtest/gtest.h>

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

} // namespace
