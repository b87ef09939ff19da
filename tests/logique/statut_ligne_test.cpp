/*
 * Checks the mapping from the softphone's status codes to StatutLigne, and the numeric value and
 * size of that type. Codes match exactly, so a change of case, accent, hyphen or surrounding space
 * falls back to non_connecte, as does an empty code. The one alias is arret, which reads as
 * connexion.
 */
#include "logique/statut_ligne.h"

#include <gtest/gtest.h>

namespace {

using logique::StatutLigne;

TEST(StatutLigne, CodesDuSoftphone) {
    const struct {
        std::string_view code;
        StatutLigne attendu;
    } cas[] = {
        {"connexion", StatutLigne::connexion},
        {"arret", StatutLigne::connexion},
        {"pret", StatutLigne::pret},
        {"refuse", StatutLigne::refuse},
        {"hors_ligne", StatutLigne::hors_ligne},
        {"sans_poste", StatutLigne::sans_poste},
        {"", StatutLigne::non_connecte},
        {"non_connecte", StatutLigne::non_connecte},
        {"PRET", StatutLigne::non_connecte},
        {"Pret", StatutLigne::non_connecte},
        {" pret", StatutLigne::non_connecte},
        {"pret ", StatutLigne::non_connecte},
        {"prêt", StatutLigne::non_connecte},
        {"hors-ligne", StatutLigne::non_connecte},
        {std::string_view("pret\0", 5), StatutLigne::non_connecte},
    };
    // The row with an explicit length of 5 carries a trailing NUL, so a comparison that stopped at
    // the NUL would wrongly see pret.
    for (const auto& c : cas) {
        EXPECT_EQ(logique::statut_de(c.code), c.attendu) << c.code;
    }
}

// Reordering the enumerators or inserting one in the middle changes these values and fails here.
TEST(StatutLigne, ValeursNumeriquesFixes) {
    // The byte values are shared with the page's reports and the icon's colours.
    EXPECT_EQ(static_cast<int>(StatutLigne::non_connecte), 0);
    EXPECT_EQ(static_cast<int>(StatutLigne::connexion), 1);
    EXPECT_EQ(static_cast<int>(StatutLigne::pret), 2);
    EXPECT_EQ(static_cast<int>(StatutLigne::refuse), 3);
    EXPECT_EQ(static_cast<int>(StatutLigne::hors_ligne), 4);
    EXPECT_EQ(static_cast<int>(StatutLigne::sans_poste), 5);
    EXPECT_EQ(sizeof(StatutLigne), 1u);
}

} // namespace
