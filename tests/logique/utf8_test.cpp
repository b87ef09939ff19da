#include "logique/texte/json_strict.h"
#include "logique/texte/utf8.h"

#include <gtest/gtest.h>

namespace {

using logique::rogner;

TEST(Texte, RognerRetireLesBlancsUnicodeAuxDeuxBouts) {
    const struct {
        std::string_view entree, attendu;
    } cas[] = {
        {"", ""},
        {" \t\n\r\v\f", ""},
        {"\u00A0abc\u3000", "abc"},
        {"\u2028a b\u202F", "a b"},
        {"\u0085x\u205F\u1680", "x"},
        {"a\u200B", "a\u200B"}, // zero-width space is not white space
        {"\xC3 ", "\xC3"},      // an invalid sequence is kept, never trimmed
    };
    for (const auto& c : cas) {
        EXPECT_EQ(rogner(c.entree), c.attendu) << c.entree;
    }
}

TEST(Texte, ContientBlancVoitLesEspacesInsecables) {
    EXPECT_TRUE(logique::contient_blanc("a\u00A0b"));
    EXPECT_TRUE(logique::contient_blanc("a\u2009b"));
    EXPECT_FALSE(logique::contient_blanc("a\u200Bb"));
}

TEST(Texte, DecodageRemplaceLesSequencesInvalides) {
    EXPECT_EQ(logique::decoder_utf8("\xE2\x80\xA6"), U"\u2026");
    EXPECT_EQ(logique::decoder_utf8("a\xFF"
                                    "b"),
              U"a\uFFFDb");
    EXPECT_EQ(logique::decoder_utf8("\xC0\xAF"), U"\uFFFD");     // overlong
    EXPECT_EQ(logique::decoder_utf8("\xED\xA0\x80"), U"\uFFFD"); // surrogate
    std::string s;
    for (char32_t c : std::u32string(U"é\u2026\U0001F4DE")) {
        logique::ajouter_utf8(s, c);
    }
    EXPECT_EQ(s, "é\u2026\U0001F4DE");
}

TEST(Texte, SurUneLigneRetireCeQuiCasseLaLigne) {
    const struct {
        std::string_view entree, attendu;
    } cas[] = {
        {"Exemple Télécom", "Exemple Télécom"},   {"Télécom\n<b>Faux</b>\r", "Télécom<b>Faux</b>"},
        {"a\tb\x7F\u0085c\u2028d\u2029", "abcd"}, {"\xFFx", "\uFFFDx"},
        {"a\u00A0b\u200B", "a\u00A0b\u200B"}, // visible spacing and format characters stay
    };
    for (const auto& c : cas) {
        EXPECT_EQ(logique::sur_une_ligne(c.entree), c.attendu) << c.entree;
    }
}

TEST(JsonStrict, RefuseCleEnDoubleEtTexteEnTrop) {
    using logique::ErreurJson;
    EXPECT_EQ(logique::lire_json_strict(R"({"a":1,"a":2})").error(), ErreurJson::cle_en_double);
    EXPECT_EQ(logique::lire_json_strict(R"({"o":{"a":1,"a":2}})").error(),
              ErreurJson::cle_en_double);
    EXPECT_EQ(logique::lire_json_strict(R"({"a":1} x)").error(), ErreurJson::syntaxe);
    EXPECT_EQ(logique::lire_json_strict("{\"a\":\"\xFF\"}").error(), ErreurJson::syntaxe);
    EXPECT_TRUE(logique::lire_json_strict(R"({"o":{"a":1},"p":{"a":2}} )").has_value());
    EXPECT_TRUE(logique::lire_json_strict("3.0")->is_number_float());
}

} // namespace
