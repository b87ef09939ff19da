#include "logique/reglages.h"

#include <gtest/gtest.h>

namespace {

using logique::Reglages;

TEST(Reglages, EcritureOctetPourOctet) {
    const struct {
        Reglages reglages;
        std::string_view attendu;
    } cas[] = {
        // Main window closed for the first time before any set-up.
        {{{}, {}, false, true, {}},
         "{\n"
         "  \"instance\": null,\n"
         "  \"marque\": null,\n"
         "  \"demarrage_initialise\": false,\n"
         "  \"fermeture_expliquee\": true,\n"
         "  \"langue\": null\n"
         "}"},
        {{"https://pbx.example:8443", "Télécom Éole \U0001F4DE", true, false, "en"},
         "{\n"
         "  \"instance\": \"https://pbx.example:8443\",\n"
         "  \"marque\": \"Télécom Éole \U0001F4DE\",\n"
         "  \"demarrage_initialise\": true,\n"
         "  \"fermeture_expliquee\": false,\n"
         "  \"langue\": \"en\"\n"
         "}"},
        {{{}, std::string("a\"b\\c\n\x01", 7), false, false, {}},
         "{\n"
         "  \"instance\": null,\n"
         "  \"marque\": \"a\\\"b\\\\c\\n\\u0001\",\n"
         "  \"demarrage_initialise\": false,\n"
         "  \"fermeture_expliquee\": false,\n"
         "  \"langue\": null\n"
         "}"},
    };
    for (const auto& c : cas) {
        const auto texte = logique::serialiser_reglages(c.reglages);
        EXPECT_EQ(texte, c.attendu);
        // An empty result differs from any Reglages, so a refused text fails here as well as a
        // wrong field.
        EXPECT_EQ(logique::lire_reglages_texte(texte), c.reglages) << texte;
    }
}

TEST(Reglages, LectureDeFichiersValides) {
    const struct {
        std::string texte;
        Reglages attendu;
    } cas[] = {
        {R"({"langue":"en"})", {{}, {}, false, false, "en"}},
        {R"({})", {}},
        {"\n\t{\"instance\": null, \"marque\": null, \"langue\": null}\r\n ", {}},
        {R"({"instance":"https://a.example","marque":"","demarrage_initialise":true,)"
         R"("fermeture_expliquee":false,"langue":"EN"})",
         {"https://a.example", "", true, false, "EN"}},
        // Values are not checked here: a bad instance or language is left to its reader.
        {R"({"instance":"pas une adresse","langue":"de"})",
         {"pas une adresse", {}, false, false, "de"}},
        {R"({"marque":"Op","futur":{"x":[1,2]},"Instance":"https://b.example"})",
         {{}, "Op", false, false, {}}},
        // A brand name longer than the program keeps, from an older version or by hand.
        {R"({"marque":")" + std::string(200, 'M') + R"("})",
         {{}, std::string(64, 'M'), false, false, {}}},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(logique::lire_reglages_texte(c.texte), c.attendu) << c.texte;
    }
}

TEST(Reglages, CleInconnueOublieeALaProchaineEcriture) {
    const auto lu = logique::lire_reglages_texte(R"({"marque":"Op","ancienne_cle":true})");
    // A refusal stops the test here, because the next step dereferences the result.
    ASSERT_TRUE(lu.has_value());
    const auto texte = logique::serialiser_reglages(*lu);
    EXPECT_EQ(texte.find("ancienne_cle"), std::string::npos);
    EXPECT_NE(texte.find("\"marque\": \"Op\""), std::string::npos);
}

// One bad field refuses the whole text, even beside a valid langue. Null passes for a text but not
// for a flag, and a repeated key counts even inside an unknown object.
TEST(Reglages, FichiersInvalidesEnEntier) {
    for (const std::string_view texte : {
             R"({"langue":"en","demarrage_initialise":null})", R"({"fermeture_expliquee":"true"})",
             R"({"fermeture_expliquee":1})", R"({"instance":42})", R"({"marque":false})",
             R"({"langue":["en"]})", R"({"langue":"en"} x)", R"({"langue":"en"}{})",
             R"({"langue":"en","langue":"fr"})", R"({"marque":"a","futur":{"x":1,"x":2}})",
             R"(["langue"])", R"(null)", R"("texte")", "", "{\"marque\":\"\xFF\"}",
             "{\n  \"instance\": null,\n", // cut short by a failed write
         }) {
        EXPECT_FALSE(logique::lire_reglages_texte(texte).has_value()) << texte;
    }
}

} // namespace
