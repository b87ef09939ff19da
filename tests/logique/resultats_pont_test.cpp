#include "logique/pont/resultats_pont.h"
#include "logique/texte/json_strict.h"

#include <gtest/gtest.h>

namespace {

using logique::Langue;

TEST(ResultatsPont, BureauInfosEnOrdreEtSansEspaces) {
    EXPECT_EQ(logique::resultat_bureau_infos("0.1.0", "linux"),
              R"({"version":"0.1.0","plateforme":"linux",)"
              R"("fonctions":["notification","etat","composer","demarrage","langue"]})");
    // Holds only where the build reports Linux; another platform needs its own expected name.
    EXPECT_EQ(logique::nom_systeme(), "linux");
}

TEST(ResultatsPont, PremierInfosEnOrdre) {
    EXPECT_EQ(logique::resultat_premier_infos(Langue::fr, std::nullopt, "0.1.0"),
              R"({"langue":"fr","instance":null,"version":"0.1.0"})");
    EXPECT_EQ(logique::resultat_premier_infos(Langue::en, "https://pbx.example:8443", "1.2.3"),
              R"({"langue":"en","instance":"https://pbx.example:8443","version":"1.2.3"})");
}

// An absent text gives null and an empty one gives a pair of quotes. The control-character row
// passes its length, 5, because its last byte is a NUL that would otherwise end the text.
TEST(ResultatsPont, TexteJsonEchappeEtRestePortable) {
    const struct {
        std::optional<std::string_view> texte;
        std::string_view attendu;
    } cas[] = {
        {std::nullopt, "null"},
        {"", R"("")"},
        {"+33612345678", R"("+33612345678")"},
        {"*#31#", R"("*#31#")"},
        {"a\"b\\c/", R"("a\"b\\c/")"},
        {std::string_view("\n\t\x01\x1f\0", 5), R"("\n\t\u0001\u001f\u0000")"},
        {"Téléphone \U0001F4DE", "\"Téléphone \U0001F4DE\""},
        {"a\xFF"
         "b",
         "\"a\uFFFDb\""}, // the output stays valid JSON
    };
    for (const auto& c : cas) {
        const auto texte = logique::json_texte_ou_null(c.texte);
        EXPECT_EQ(texte, c.attendu) << c.attendu;
        EXPECT_TRUE(logique::lire_json_strict(texte).has_value()) << texte;
    }
}

} // namespace
