#include "logique/lien_appel.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using logique::est_lien_appel;
using logique::lire_lien_appel;

struct Cas {
    std::string lien;
    std::optional<std::string> numero;
};

// Each input is copied into an exactly-sized buffer so that a read past its end is seen by ASan.
std::optional<std::string> lire(const std::string& lien) {
    const std::vector<char> tampon(lien.begin(), lien.end());
    return lire_lien_appel(std::string_view(tampon.data(), tampon.size()));
}

void verifier(const std::vector<Cas>& cas) {
    for (const auto& c : cas) {
        EXPECT_EQ(lire(c.lien), c.numero) << c.lien;
    }
}

TEST(LienAppel, ExemplesDeReference) {
    verifier({
        {"tel:+33 1 23 45 67 89", "+33123456789"},
        {"TEL:+33-1-23-45-67-89", "+33123456789"},
        {"callto://0123456789", "0123456789"},
        {"tel:0123456789;phone-context=+33", "+33123456789"},
        {"tel:5551234;phone-context=+1-212", "+12125551234"},
        {"tel:15551234567;phone-context=+1", "+15551234567"},
        {"tel:123;phone-context=+33", "123"},
        {"tel:*21#;phone-context=+33", "*21#"},
        {"tel:0123456789;phone-context=33", "0123456789"},
        {"tel:%2B33123456789", "+33123456789"},
        {"tel:+33123456789?body=x", "+33123456789"},
        {"callto:someone", std::nullopt},
        {"tel:", std::nullopt},
        {"sip:+33123456789", std::nullopt},
    });
}

TEST(LienAppel, LongueurDuNumero) {
    const std::string trente_deux(32, '7');
    verifier({
        {"tel:" + trente_deux, trente_deux},
        {"tel:+" + trente_deux, "+" + trente_deux},
        {"tel:" + trente_deux + "7", std::nullopt},
        {"tel:+" + trente_deux + "7", std::nullopt},
        // Separators do not count towards the 32.
        {"tel:" + std::string(40, '-') + trente_deux, trente_deux},
        {"tel:5", "5"},
    });
}

TEST(LienAppel, SansChiffreUtilisable) {
    verifier({
        {"tel:   - . ( ) /", std::nullopt},
        {"tel:+", std::nullopt},
        {"tel:;phone-context=+33", std::nullopt},
        {"tel:@example.com", std::nullopt},
        {"tel://", std::nullopt},
        {"tel", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"telephone:0123456789", std::nullopt},
        {"xtel:0123456789", std::nullopt},
    });
}

TEST(LienAppel, SchemaEtBlancs) {
    verifier({
        {"CallTo:0123456789", "0123456789"},
        {"CALLTO:0123456789", "0123456789"},
        {"callto:jean.dupont 06 12 34", "061234"},
        {" \t\u00A0tel:0123456789\u3000\n", "0123456789"},
        // "//" after the scheme is read like nothing, so a "+" after it still counts; only one
        // "//" is dropped.
        {"tel://+33123456789", "+33123456789"},
        {"callto://+33 1", "+331"},
        {"tel:////+331", "331"},
        {"tel:/0123", "0123"},
        // White space before "+" still makes the number global.
        {"tel: \u00A0+33 1", "+331"},
        {"tel:%20+331", "+331"},
        {"tel:0+33", "033"},
    });
}

TEST(LienAppel, DecodagePourcent) {
    verifier({
        {"tel:%2b33123456789", "+33123456789"},
        {"tel:%30%31%32", "012"},
        {"tel:%23%2A21%23", "#*21#"},
        // An incomplete or non-hexadecimal escape stays as it is.
        {"tel:12%", "12"},
        {"tel:12%3", "123"},
        {"tel:12%G1", "121"},
        // Decoded delimiters end the number part like written ones.
        {"tel:0123456789%3Bphone-context=%2B33", "+33123456789"},
        {"tel:012%40345", "012"},
        // Invalid UTF-8 becomes U+FFFD and is dropped like any other character.
        {"tel:01%FF23%C3", "0123"},
        {"tel:%E2%80%8B0123", "0123"},
    });
}

TEST(LienAppel, ContexteTelephonique) {
    verifier({
        {"tel:0123456789;PHONE-CONTEXT=+33", "+33123456789"},
        {"tel:0123456789; Phone-Context = +33 ", "+33123456789"},
        {"tel:0123456789;phone-context=+(33)", "+33123456789"},
        {"tel:0123456789;phone-context=+3.3", "+33123456789"},
        // Parameters without "=" are skipped, and the first phone-context decides.
        {"tel:0123456789;isub;phone-context=+33", "+33123456789"},
        {"tel:0123456789;phone-context=example.com;phone-context=+33", "0123456789"},
        {"tel:0123456789;phone-context;phone-context=+33", "+33123456789"},
        {"tel:0123456789;foo=1;phone-context=+33", "+33123456789"},
        // A context after "?" or "@" is not a parameter of the number.
        {"tel:0123456789?x;phone-context=+33", "0123456789"},
        {"tel:0123456789;a=b@c;phone-context=+33", "0123456789"},
        // Unusable contexts.
        {"tel:0123456789;phone-context=+", "0123456789"},
        {"tel:0123456789;phone-context=+()-.", "0123456789"},
        {"tel:0123456789;phone-context=+33a", "0123456789"},
        {"tel:0123456789;phone-context=", "0123456789"},
        {"tel:0123456789;phone-context= + 33", "0123456789"},
        // Trunk prefixes.
        {"tel:012345;phone-context=+33", "+3312345"},
        {"tel:1234567;phone-context=+1", "+11234567"},
        {"tel:1555123456;phone-context=+1", "+11555123456"},
        {"tel:05551234567;phone-context=+1", "+105551234567"},
        // The joined number must hold 7 to 15 digits and not start with 0.
        {"tel:12345;phone-context=+1", "12345"},
        {"tel:123456;phone-context=+1", "+1123456"},
        {"tel:1234567890123;phone-context=+33", "+331234567890123"},
        {"tel:12345678901234;phone-context=+33", "12345678901234"},
        {"tel:123456789012;phone-context=+33", "+33123456789012"},
        {"tel:0123456789;phone-context=+033", "0123456789"},
        {"tel:01#;phone-context=+33", "01#"},
    });
}

TEST(LienAppel, ExemplesRfc3966) {
    std::ifstream fichier(DONNEES_TEST "/tel/rfc3966-examples.txt");
    ASSERT_TRUE(fichier) << "RFC 3966 examples not found";
    // The local number with a domain-name context stays local; a prefix context makes it global.
    const std::map<std::string, std::optional<std::string>> attendus{
        {"tel:+1-201-555-0123", "+12015550123"},
        {"tel:7042;phone-context=example.com", "7042"},
        {"tel:863-1234;phone-context=+1-914-555", "+19145558631234"},
    };
    std::map<std::string, std::optional<std::string>> lus;
    for (std::string ligne; std::getline(fichier, ligne);) {
        if (!ligne.empty() && ligne.back() == '\r') {
            ligne.pop_back();
        }
        if (ligne.empty() || ligne.front() == '#') {
            continue;
        }
        EXPECT_TRUE(est_lien_appel(ligne)) << ligne;
        lus.emplace(ligne, lire(ligne));
    }
    EXPECT_EQ(lus, attendus);
}

TEST(LienAppel, EstLienAppel) {
    const struct {
        std::string_view texte;
        bool attendu;
    } cas[] = {
        {"tel:", true}, {"TeL:x", true},   {"  callto:", true}, {"\u2003CALLTO://a\u2003", true},
        {"tel", false}, {"callto", false}, {"sip:1", false},    {"https://exemple.fr/tel:1", false},
        {"", false},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(est_lien_appel(c.texte), c.attendu) << c.texte;
    }
}

} // namespace
