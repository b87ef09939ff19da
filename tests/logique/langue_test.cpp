/*
 * Checks how the language is read and chosen between French and English. langue_de reads a bare
 * two-letter code, texte_langue writes it back, and langue_initiale picks the language at launch
 * from the stored text and the system's preferred list.
 */
#include "logique/texte/langue.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using logique::Langue;

// After trimming, Unicode spaces included, the text must be exactly one of the two codes, in any
// case. A regional tag such as "fr-FR" is refused here, though it is accepted in the system's
// list.
TEST(Langue, LireUnTag) {
    const struct {
        std::string_view texte;
        std::optional<Langue> attendu;
    } cas[] = {
        {"fr", Langue::fr},         {"FR", Langue::fr},         {"fR", Langue::fr},
        {"en", Langue::en},         {" en ", Langue::en},       {"\u00A0En\u3000", Langue::en},
        {"fr-FR", std::nullopt},    {"fra", std::nullopt},      {"de", std::nullopt},
        {"français", std::nullopt}, {"", std::nullopt},         {"f", std::nullopt},
        {"f r", std::nullopt},      {"\xC3\xA9", std::nullopt}, // two bytes, not two letters of a
                                                                // known code
    };
    for (const auto& c : cas) {
        EXPECT_EQ(logique::langue_de(c.texte), c.attendu) << c.texte;
    }
}

TEST(Langue, FormeTexte) {
    EXPECT_EQ(logique::texte_langue(Langue::fr), "fr");
    EXPECT_EQ(logique::texte_langue(Langue::en), "en");
    EXPECT_EQ(logique::langue_de(logique::texte_langue(Langue::en)), Langue::en);
}

// A readable stored language decides first, then the first system entry that is not "C" or
// "POSIX", then French. That entry alone counts: "de-DE" before "fr-FR" gives English.
TEST(Langue, ChoixAuLancement) {
    const struct {
        std::optional<std::string> stockee;
        // Only the part before "-", "_", "." or "@" is compared, and it must match whole: "fr_CA"
        // is French, while "fra-FR" and "frFR" are not. An empty entry is not skipped like "C"; it
        // gives English.
        std::vector<std::string> preferees;
        Langue attendu;
    } cas[] = {
        // No stored language: the system's first preferred language decides.
        {std::nullopt, {"fr-FR"}, Langue::fr},
        {std::nullopt, {"de-DE", "fr-FR"}, Langue::en},
        {std::nullopt, {"en-GB"}, Langue::en},
        {std::nullopt, {"fr_CA"}, Langue::fr},
        {std::nullopt, {"fr.UTF-8"}, Langue::fr},
        {std::nullopt, {"fr@euro"}, Langue::fr},
        {std::nullopt, {"FR"}, Langue::fr},
        {std::nullopt, {"fra-FR"}, Langue::en},
        {std::nullopt, {"frFR"}, Langue::en},
        {std::nullopt, {""}, Langue::en},
        {std::nullopt, {"-fr"}, Langue::en},
        {std::nullopt, {}, Langue::fr},
        // "C" and "POSIX" are no language: the next one decides, or French.
        {std::nullopt, {"C"}, Langue::fr},
        {std::nullopt, {"C.UTF-8"}, Langue::fr},
        {std::nullopt, {"POSIX"}, Langue::fr},
        {std::nullopt, {"C", "en-US"}, Langue::en},
        {std::nullopt, {"Ca-ES"}, Langue::en},
        // A stored language that reads wins over the system.
        {"en", {"fr-FR"}, Langue::en},
        {"EN", {"fr-FR"}, Langue::en},
        {"fr", {"de-DE"}, Langue::fr},
        {"fr", {}, Langue::fr},
        {"en", {}, Langue::en},
        // A stored text that does not read is ignored.
        {"fr-FR", {"en-US"}, Langue::en},
        {"", {}, Langue::fr},
        {"de", {"fr-BE"}, Langue::fr},
    };
    for (const auto& c : cas) {
        // front() on an empty list is undefined, hence the test in the message below.
        EXPECT_EQ(logique::langue_initiale(c.stockee, c.preferees), c.attendu)
            << c.stockee.value_or("(none)") << " / "
            << (c.preferees.empty() ? "(none)" : c.preferees.front());
    }
}

} // namespace
