/*
 * Table-driven checks of a reader that turns a JSON text into a brand record or an error, of the
 * helper that caps the length of a name, and of the check on an icon's content type. The JSON
 * tables feed whole bodies to the reader and compare the record, or the error code, exactly. The
 * cap is tried alone first, then through the reader, so that a reader which stopped applying it
 * would fail here too.
 */
#include "logique/marque.h"

#include <gtest/gtest.h>

namespace {

using logique::ErreurMarque;
using logique::Marque;

TEST(Marque, ReponsesValides) {
    // Members may come in any order, and a missing icone_deposee reads as false. The last case has
    // spaces around the object and unknown members; the "nom" nested in "extra" neither replaces
    // the outer one nor counts as a duplicate.
    const struct {
        std::string_view corps;
        Marque attendu;
    } cas[] = {
        {R"({"nom":"Opérateur","icone":"/media/icone.png","icone_deposee":true})",
         {"Opérateur", "/media/icone.png", true}},
        {R"({"nom":"Op","icone":""})", {"Op", "", false}},
        {R"({"icone_deposee":false,"icone":"https://x.example/i.png","nom":""})",
         {"", "https://x.example/i.png", false}},
        {R"( {"nom":"Op","icone":"i","couleur":null,"extra":{"nom":1}} )", {"Op", "i", false}},
    };
    for (const auto& c : cas) {
        const auto lu = logique::lire_marque(c.corps);
        ASSERT_TRUE(lu.has_value()) << c.corps;
        EXPECT_EQ(*lu, c.attendu) << c.corps;
    }
}

TEST(Marque, LeNomEstBorneA64Caracteres) {
    using logique::borner_nom_marque;
    std::string e_accent, euros;
    // Both strings hold exactly 64 characters but 128 and 192 bytes, so a cap that counted bytes
    // would cut them short.
    for (int i = 0; i < 64; ++i) {
        e_accent += "é";
        euros += "€";
    }
    const struct {
        std::string nom, borne;
    } cas[] = {
        {"", ""},
        {"Opérateur", "Opérateur"},
        {std::string(64, 'a'), std::string(64, 'a')},
        {std::string(65, 'a'), std::string(64, 'a')},
        {std::string(100000, 'a'), std::string(64, 'a')},
        // Characters, not bytes, and never half of one.
        {e_accent + "é", e_accent},
        {euros + "€€", euros},
        {std::string(63, 'a') + "\xf0\x9f\x93\x9e" + "b",
         std::string(63, 'a') + "\xf0\x9f\x93\x9e"},
        {std::string(63, 'a') + "\xe2\x82" + "bc", std::string(63, 'a') + "\xe2\x82"},
        // Stray bytes count one each.
        {std::string(70, '\xff'), std::string(64, '\xff')},
    };
    // An incomplete sequence counts as one character: after 63 letters, the two bytes E2 82 are
    // the 64th, so they stay and "bc" goes.
    for (const auto& c : cas) {
        // The size is printed instead of the name, because one input is 100000 bytes long.
        EXPECT_EQ(borner_nom_marque(c.nom), c.borne) << c.nom.size();
    }
    const auto lu =
        logique::lire_marque(R"({"nom":")" + std::string(300, 'x') + R"(","icone":""})");
    ASSERT_TRUE(lu.has_value());
    EXPECT_EQ(lu->nom, std::string(64, 'x'));
}

TEST(Marque, ReponsesInvalides) {
    // The expected code tells which stage refuses: text that does not parse, has a second value
    // after the first or repeats a key is json_invalide, and a well-formed value of another kind
    // is pas_un_objet. A member that is required but missing, or has the wrong type, is
    // champ_invalide; an explicit null is refused even for the optional icone_deposee.
    const struct {
        std::string_view corps;
        ErreurMarque erreur;
    } cas[] = {
        {"<!doctype html><html></html>", ErreurMarque::json_invalide},
        {"", ErreurMarque::json_invalide},
        {R"({"nom":"Op","icone":""} {})", ErreurMarque::json_invalide},
        {R"({"nom":"Op","icone":"","nom":"Autre"})", ErreurMarque::json_invalide},
        {R"([{"nom":"Op","icone":""}])", ErreurMarque::pas_un_objet},
        {R"("Op")", ErreurMarque::pas_un_objet},
        {R"(null)", ErreurMarque::pas_un_objet},
        {R"({"nom":"Op"})", ErreurMarque::champ_invalide},
        {R"({"icone":""})", ErreurMarque::champ_invalide},
        {R"({"nom":"Op","icone":null})", ErreurMarque::champ_invalide},
        {R"({"nom":null,"icone":""})", ErreurMarque::champ_invalide},
        {R"({"nom":"Op","icone":"","icone_deposee":null})", ErreurMarque::champ_invalide},
        {R"({"nom":"Op","icone":"","icone_deposee":"true"})", ErreurMarque::champ_invalide},
        {R"({"nom":"Op","icone":"","icone_deposee":1})", ErreurMarque::champ_invalide},
        {R"({"nom":42,"icone":""})", ErreurMarque::champ_invalide},
        {R"({"nom":"Op","icone":["i"]})", ErreurMarque::champ_invalide},
    };
    for (const auto& c : cas) {
        const auto lu = logique::lire_marque(c.corps);
        ASSERT_FALSE(lu.has_value()) << c.corps;
        EXPECT_EQ(lu.error(), c.erreur) << c.corps;
    }
}

TEST(Marque, TypeDeContenuDeLIcone) {
    const struct {
        std::string_view valeur;
        bool accepte;
    } cas[] = {
        {"image/png", true},
        {"image/png; charset=binary", true},
        {"image/png;charset=utf-8", true},
        {"image/png\t; q=1", true},
        {"image/pngx", true}, // only the beginning is checked
        {"IMAGE/PNG", false},
        {"Image/png", false},
        {"image/jpeg", false},
        {"image/pn", false},
        {"", false},
        {" image/png", false},
        {"image/png; nom=\"caf\xC3\xA9\"", false}, // not ASCII
        {"image/png\x7F", false},
        {"image/png\r\n", false},
        {std::string_view("image/png\0", 10), false},
    };
    // The value ending in NUL is built with length 10, nine letters and the NUL; from a plain
    // literal the view would stop at nine and be accepted.
    for (const auto& c : cas) {
        EXPECT_EQ(logique::type_contenu_png_accepte(c.valeur), c.accepte) << c.valeur;
    }
    static_assert(logique::taille_max_icone == std::size_t{512} * 1024);
}

} // namespace
