#include "logique/adresse.h"

#include <gtest/gtest.h>

namespace {

using logique::CodeAdresse;

struct Refus {
    std::string_view texte;
    CodeAdresse code;
};

TEST(Adresse, CodesDeRefus) {
    const Refus cas[] = {
        {"", CodeAdresse::vide},
        {" \t\r\n \n", CodeAdresse::vide},
        {"\u3000\u00A0", CodeAdresse::vide},
        {"portail example.com", CodeAdresse::invalide},
        {"portail\u00A0example.com", CodeAdresse::invalide},
        {"https://portail.example.com/a\u2009b", CodeAdresse::invalide},
        {"portail.example.com/connexion?suite=https://ailleurs.example", CodeAdresse::invalide},
        {"ftp://portail.example.com", CodeAdresse::invalide},
        {"file:///etc/passwd", CodeAdresse::invalide},
        {"x:/://portail.example.com", CodeAdresse::invalide}, // parses without a host
        {"https://", CodeAdresse::invalide},
        {"https://exa%20mple.com", CodeAdresse::invalide},
        {"https://portail.example.com:99999", CodeAdresse::invalide},
        {"http://portail.example.com", CodeAdresse::pas_https},
        {"http://intranet", CodeAdresse::pas_https},
        {"http://localhost:8080", CodeAdresse::pas_https},
        {"http://127.0.0.1", CodeAdresse::pas_https},
        {"http://[::1]", CodeAdresse::pas_https},
        {"https://jean@portail.example.com", CodeAdresse::identifiants},
        {"jean:secret@portail.example.com", CodeAdresse::identifiants},
        {"https://:secret@portail.example.com", CodeAdresse::identifiants},
        {"intranet", CodeAdresse::hote_incomplet},
        {"localhost", CodeAdresse::hote_incomplet},
        {"localhost:8443", CodeAdresse::hote_incomplet},
        {"https://LocalHost/", CodeAdresse::hote_incomplet},
        {"https://127.0.0.1", CodeAdresse::hote_incomplet},
        {"https://127.45.6.7:8443/x", CodeAdresse::hote_incomplet},
        {"https://0x7f000001", CodeAdresse::hote_incomplet}, // 127.0.0.1 in one hex number
        {"https://[::1]", CodeAdresse::hote_incomplet},
        {"https://[0:0:0:0:0:0:0:1]:8443", CodeAdresse::hote_incomplet},
        {"portail.example.com.", CodeAdresse::hote_incomplet},
        {".portail.example.com", CodeAdresse::hote_incomplet},
        {"https://portail.", CodeAdresse::hote_incomplet},
    };
    for (const auto& c : cas) {
        const auto resultat = logique::verifier_adresse(c.texte);
        ASSERT_FALSE(resultat.has_value()) << c.texte;
        EXPECT_EQ(resultat.error(), c.code) << c.texte;
    }
}

// The first rule that fails decides: credentials before the scheme, white space before parsing.
TEST(Adresse, OrdreDesRegles) {
    const Refus cas[] = {
        {"http://jean:secret@portail.example.com", CodeAdresse::identifiants},
        {"http://jean@localhost", CodeAdresse::identifiants},
        {"ftp://jean@portail.example.com", CodeAdresse::identifiants},
        {"https://jean@localhost", CodeAdresse::identifiants},
        {"http://intranet", CodeAdresse::pas_https}, // scheme before the host's shape
        {"ftp://localhost", CodeAdresse::invalide},  // unknown scheme before loopback
        {"http ://portail.example.com", CodeAdresse::invalide},
        {"  http://portail.example.com  ", CodeAdresse::pas_https},
    };
    for (const auto& c : cas) {
        const auto resultat = logique::verifier_adresse(c.texte);
        ASSERT_FALSE(resultat.has_value()) << c.texte;
        EXPECT_EQ(resultat.error(), c.code) << c.texte;
    }
}

TEST(Adresse, AccepteeEtReduiteASonOrigine) {
    const struct {
        std::string_view texte, href, origine;
    } cas[] = {
        {"portail.example.com", "https://portail.example.com/", "https://portail.example.com"},
        {"  portail.example.com\n", "https://portail.example.com/", "https://portail.example.com"},
        {"HTTPS://Portail.EXAMPLE.com", "https://portail.example.com/",
         "https://portail.example.com"},
        {"https://portail.example.com/telephone/appels?filtre=manques#haut",
         "https://portail.example.com/", "https://portail.example.com"},
        {"portail.example.com:8443/invitation?code=x", "https://portail.example.com:8443/",
         "https://portail.example.com:8443"},
        {"https://portail.example.com:443", "https://portail.example.com/",
         "https://portail.example.com"},
        {"https://portail.example.com:0443/", "https://portail.example.com/",
         "https://portail.example.com"},
        {"https://192.0.2.10/", "https://192.0.2.10/", "https://192.0.2.10"},
        {"https://[2001:DB8:0::1]:8443/x", "https://[2001:db8::1]:8443/",
         "https://[2001:db8::1]:8443"},
        {"bücher.example", "https://xn--bcher-kva.example/", "https://xn--bcher-kva.example"},
        {"https://portail.example.com:443\\telephone", "https://portail.example.com/",
         "https://portail.example.com"},
    };
    for (const auto& c : cas) {
        const auto resultat = logique::verifier_adresse(c.texte);
        ASSERT_TRUE(resultat.has_value()) << c.texte;
        EXPECT_EQ(logique::serialiser_url(*resultat), c.href) << c.texte;
        EXPECT_EQ(logique::origine_instance(*resultat), c.origine) << c.texte;
        EXPECT_EQ(resultat->schema, "https");
        EXPECT_FALSE(resultat->requete || resultat->fragment || resultat->a_identifiants());
    }
}

TEST(Adresse, TexteDesCodes) {
    EXPECT_EQ(logique::texte_code_adresse(CodeAdresse::vide), "vide");
    EXPECT_EQ(logique::texte_code_adresse(CodeAdresse::invalide), "invalide");
    EXPECT_EQ(logique::texte_code_adresse(CodeAdresse::pas_https), "pas_https");
    EXPECT_EQ(logique::texte_code_adresse(CodeAdresse::identifiants), "identifiants");
    EXPECT_EQ(logique::texte_code_adresse(CodeAdresse::hote_incomplet), "hote_incomplet");
}

TEST(Adresse, MemeOrigine) {
    const struct {
        std::string_view a, b;
        bool meme;
    } cas[] = {
        {"https://portail.example.com/", "https://portail.example.com/telephone/?x#y", true},
        {"https://portail.example.com:443/", "https://PORTAIL.example.com/", true},
        {"https://jean@portail.example.com/", "https://portail.example.com/", true},
        {"https://[::1]/", "https://[0:0::1]:443/", true},
        {"https://portail.example.com/", "https://portail.example.com:8443/", false},
        {"https://portail.example.com/", "http://portail.example.com/", false},
        {"https://portail.example.com/", "https://example.com/", false},
        {"https://192.0.2.1/", "https://0xC0000201/", true},
        {"data:text/plain,x", "data:text/plain,x", false}, // opaque equals nothing
        {"file:///x", "file:///x", false},
    };
    for (const auto& c : cas) {
        const auto a = logique::analyser_url(c.a);
        const auto b = logique::analyser_url(c.b);
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        EXPECT_EQ(logique::meme_origine(*a, *b), c.meme) << c.a << " " << c.b;
        EXPECT_EQ(logique::meme_origine(*b, *a), c.meme) << c.b << " " << c.a;
    }
}

TEST(Adresse, OrigineOpaque) {
    const auto url = logique::analyser_url("mailto:jean@example.com");
    ASSERT_TRUE(url);
    EXPECT_EQ(logique::origine_instance(*url), "null");
}

} // namespace
