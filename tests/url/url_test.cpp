// The parser's own surface beyond the web-platform-tests data: errors, bases, form queries.
#include "logique/texte/utf8.h"
#include "logique/url/pourcent.h"
#include "logique/url/url.h"

#include <gtest/gtest.h>

namespace {

using logique::ErreurUrl;

// Ties each refusal to its precise reason. "%3C" decodes to "<", so the forbidden character must
// be looked for after percent-decoding. 65536 is one above the largest port, and the twenty-digit
// port exceeds 64 bits, so it must be reported as out of range rather than wrap round to a small
// number.
TEST(Url, RaisonsDEchec) {
    const struct {
        std::string_view entree;
        ErreurUrl erreur;
    } cas[] = {
        {"", ErreurUrl::schema_absent},
        {"/chemin/seul", ErreurUrl::schema_absent},
        {"https://", ErreurUrl::hote_absent},
        {"https://jean@/", ErreurUrl::hote_absent},
        {"https://a b/", ErreurUrl::hote_interdit},
        {"https://a%3Cb/", ErreurUrl::hote_interdit},
        {"https://xn--a.\u00DF/", ErreurUrl::domaine_invalide},
        {"https://1.2.3.256/", ErreurUrl::ipv4_invalide},
        {"https://example.0x/", ErreurUrl::ipv4_invalide}, // "0x" alone ends in a number
        {"https://[1::2::3]/", ErreurUrl::ipv6_invalide},
        {"https://[::1/", ErreurUrl::ipv6_invalide},
        {"https://example.com:8a/", ErreurUrl::port_invalide},
        {"https://example.com:65536/", ErreurUrl::port_hors_limites},
        {"https://example.com:99999999999999999999/", ErreurUrl::port_hors_limites},
    };
    for (const auto& c : cas) {
        const auto url = logique::analyser_url(c.entree);
        // Fatal on purpose: error() may not be read on a result that holds a value. It ends the
        // whole test, so later rows do not run.
        ASSERT_FALSE(url) << c.entree;
        EXPECT_EQ(url.error(), c.erreur) << c.entree;
        EXPECT_FALSE(logique::texte_erreur_url(url.error()).empty());
    }
}

// The parser reads bytes: invalid UTF-8 must read as the decoder's U+FFFD, each invalid sequence
// replaced before tabs and newlines are removed (else "\xE2\x82\n\xAC" would become a euro sign).
TEST(Url, OctetsUtf8Invalides) {
    // In the third row, E2 82 is a cut-off sequence and gives one U+FFFD, the newline goes, and
    // the lone AC gives a second, hence %EF%BF%BD twice. The last row holds a genuine U+FFFD,
    // which is valid input and comes out the same.
    const struct {
        std::string_view entree;
        std::string_view href;
    } cas[] = {
        {"https://a/\xFF", "https://a/%EF%BF%BD"},
        {"https://a/?\xC3", "https://a/?%EF%BF%BD"},
        {"https://a/#\xE2\x82\n\xAC", "https://a/#%EF%BF%BD%EF%BF%BD"},
        {"https://a/\xC3\xA9\t/\xF0\x9F\x98\x80", "https://a/%C3%A9/%F0%9F%98%80"},
        {"https://a/\xEF\xBF\xBD", "https://a/%EF%BF%BD"},
    };
    for (const auto& c : cas) {
        const auto url = logique::analyser_url(c.entree);
        ASSERT_TRUE(url) << c.entree;
        EXPECT_EQ(logique::serialiser_url(*url), c.href) << c.entree;
    }
    // The byte-level check agrees with the decoder: valid exactly when decoding changes nothing.
    for (const std::string_view octets :
         {"", "abc", "\xC3\xA9", "\xC3", "\xC1\xBF", "\xE0\x9F\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF",
          "\xED\xA0\x80", "\xEF\xBF\xBD", "\xF0\x8F\xBF\xBF", "\xF0\x90\x80\x80",
          "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\x80",
          "abcdefgh\xC3\xA9ijklmnop\xFF"}) {
        // Decoding and re-encoding gives back the same bytes only for valid input. A lone C3
        // decodes to U+FFFD and returns as EF BF BD, so it differs; EF BF BD itself returns
        // unchanged and counts as valid. The samples sit on the edges: overlong forms (C1 BF, E0
        // 9F BF), a surrogate (ED A0 80) and the first value past U+10FFFF (F4 90 80 80).
        std::string relu;
        for (const char32_t point : logique::decoder_utf8(octets)) {
            logique::ajouter_utf8(relu, point);
        }
        EXPECT_EQ(logique::est_utf8_valide(octets), relu == octets)
            << testing::PrintToString(octets);
    }
}

// Every spelling is the same 32-bit number. 0300 is octal for 192, and 3221225985 is 192 ×
// 16777216 + 2 × 256 + 1. With fewer than four parts the last fills the remaining bytes, so 513
// becomes 2.1. One trailing dot is ignored.
TEST(Url, HoteIpv4SousToutesSesFormes) {
    for (const std::string_view entree :
         {"http://192.0.2.1/", "http://0xC0.0.2.1/", "http://0300.0.2.1/", "http://3221225985/",
          "http://192.0.513/", "http://0xc0000201/", "http://192.0.2.1./"}) {
        const auto url = logique::analyser_url(entree);
        ASSERT_TRUE(url) << entree;
        EXPECT_EQ(logique::nom_hote(*url), "192.0.2.1") << entree;
        // The text alone would not tell an address from a domain name spelled the same way, so the
        // kind of host is checked as well.
        EXPECT_EQ(url->hote->genre, logique::Hote::Genre::ipv4);
    }
}

// The base carries both a query and a fragment to show what each reference inherits: the empty one
// keeps path and query but drops "#y", while "?q" replaces the query. "../../../a" climbs higher
// than the path is deep and stops at the root. Backslashes act as slashes under https, and
// "mailto:x" has its own scheme, so the base plays no part.
TEST(Url, ResolutionContreUneBase) {
    const auto base = logique::analyser_url("https://portail.example.com/telephone/appels?x#y");
    ASSERT_TRUE(base);
    const struct {
        std::string_view entree, href;
    } cas[] = {
        {"", "https://portail.example.com/telephone/appels?x"},
        {"#z", "https://portail.example.com/telephone/appels?x#z"},
        {"?q", "https://portail.example.com/telephone/appels?q"},
        {"contacts", "https://portail.example.com/telephone/contacts"},
        {"../../../a", "https://portail.example.com/a"},
        {"//autre.example", "https://autre.example/"},
        {"\\\\autre.example\\b", "https://autre.example/b"},
        {"mailto:x", "mailto:x"},
    };
    for (const auto& c : cas) {
        const auto url = logique::analyser_url(c.entree, &*base);
        ASSERT_TRUE(url) << c.entree;
        EXPECT_EQ(logique::serialiser_url(*url), c.href) << c.entree;
    }
}

// A null host and a path starting with an empty segment: "/." keeps "//" from reading as an
// authority when the serialisation is parsed again.
TEST(Url, SerialisationRelueALIdentique) {
    for (const std::string_view entree :
         {"web+demo:/.//pas-un-hote/", "web+demo:/..//pas-un-hote/x", "sc:/a/..//b"}) {
        const auto url = logique::analyser_url(entree);
        ASSERT_TRUE(url) << entree;
        const auto href = logique::serialiser_url(*url);
        const auto relue = logique::analyser_url(href);
        ASSERT_TRUE(relue) << href;
        // Compares the parsed structures, since a path turned into a host could still print as the
        // same text. The next check shows that a second serialisation changes nothing more.
        EXPECT_EQ(*relue, *url) << href;
        EXPECT_EQ(logique::serialiser_url(*relue), href);
    }
}

// Pairs are split at "&", with empty pieces dropped, then at the first "=" only, so "a=b=c" gives
// the value "b=c". "+" must become a space before percent-decoding, or the "+" from "%2B" would be
// lost: "c+d%2Be" gives "c d+e". Malformed escapes such as "%zz" and "%4" stay as written.
TEST(Url, Formulaire) {
    using Paires = std::vector<std::pair<std::string, std::string>>;
    const struct {
        std::string_view texte;
        Paires paires;
    } cas[] = {
        {"", {}},
        {"&&", {}},
        {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"a", {{"a", ""}}},
        {"=x", {{"", "x"}}},
        {"a=b=c", {{"a", "b=c"}}},
        {"a+b=c+d%2Be", {{"a b", "c d+e"}}},
        {"n=%41%zz%4", {{"n", "A%zz%4"}}},
        {"n=%C3%A9", {{"n", "\u00E9"}}},
        {"n=%FF", {{"n", "\uFFFD"}}},
        {"x&&y=&", {{"x", ""}, {"y", ""}}},
    };
    for (const auto& c : cas) {
        // Comparing whole vectors also checks the order and the number of pairs.
        EXPECT_EQ(logique::analyser_formulaire(c.texte), c.paires) << c.texte;
    }
}

} // namespace
