/*
 * Feeds literal version strings to `lire_version` and compares the parsed fields with expected
 * ones, then hands parsed versions to `comparer_versions` and reads the sign of the ordering it
 * returns. One table holds accepted texts, another refused ones, an ascending list fixes the
 * precedence, and a few pairs show what the ordering ignores. The ordering tests build their
 * operands by parsing, so a parsing failure shows up there too. The tests share no state and can
 * run in any order.
 */
#include "logique/mise_a_jour/version.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using logique::comparer_versions;
using logique::lire_version;

// An input and the fields it must give. "1.0.0-beta+exp.sha.5114f85" gives the list {"beta"}
// before the plus sign, while what follows it stays one string, dots included.
struct CasLecture {
    std::string texte;
    // 64 bits wide: the table goes up to 18446744073709551615 (2^64 - 1), and the next number is
    // among the refused texts.
    std::uint64_t majeure, mineure, correctif;
    // Identifiers stay text even when they are digits. The first hyphen opens the list and dots
    // split it, so "1.0.0-x-y-z.--" gives "x-y-z" and "--".
    std::vector<std::string> pre_publication;
    std::string construction;
};

TEST(Version, LecturesValides) {
    const std::vector<CasLecture> cas{
        {"1.2.3", 1, 2, 3, {}, ""},
        {"v1.2.3", 1, 2, 3, {}, ""},
        {"0.0.0", 0, 0, 0, {}, ""},
        {"1.0.0-alpha.1", 1, 0, 0, {"alpha", "1"}, ""},
        {"1.0.0-0.3.7", 1, 0, 0, {"0", "3", "7"}, ""},
        {"1.0.0-x-y-z.--", 1, 0, 0, {"x-y-z", "--"}, ""},
        {"1.0.0+20130313144700", 1, 0, 0, {}, "20130313144700"},
        {"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, {"beta"}, "exp.sha.5114f85"},
        {"1.0.0+21AF26D3----117B344092BD", 1, 0, 0, {}, "21AF26D3----117B344092BD"},
        {"1.0.0+001", 1, 0, 0, {}, "001"}, // leading zeros are allowed in build metadata
        {"18446744073709551615.0.0", 18446744073709551615ULL, 0, 0, {}, ""},
    };
    for (const auto& c : cas) {
        const auto version = lire_version(c.texte);
        // Must stop the test here, since the lines below dereference the optional.
        ASSERT_TRUE(version.has_value()) << c.texte;
        EXPECT_EQ(version->majeure, c.majeure) << c.texte;
        EXPECT_EQ(version->mineure, c.mineure) << c.texte;
        EXPECT_EQ(version->correctif, c.correctif) << c.texte;
        EXPECT_EQ(version->pre_publication, c.pre_publication) << c.texte;
        EXPECT_EQ(version->construction, c.construction) << c.texte;
    }
}

TEST(Version, LecturesRefusees) {
    // Near misses of the accepted forms. "1.2.3-01" is refused although "1.0.0+001" is accepted,
    // and 18446744073709551616 is 2^64, which would wrap to 0 without an overflow check.
    for (const char* texte : {"",
                              "v",
                              "1",
                              "1.2",
                              "1.2.3.4",
                              "01.2.3",
                              "1.02.3",
                              "1.2.03",
                              "1.2.3-",
                              "1.2.3-01",
                              "1.2.3-a..b",
                              "1.2.3-a.",
                              "1.2.3+",
                              "1.2.3+a..b",
                              "1.2.3+a+b",
                              "1.2.3-a_b",
                              "1.2.3-é",
                              " 1.2.3",
                              "1.2.3 ",
                              "V1.2.3",
                              "vv1.2.3",
                              "1.2.-3",
                              "-1.2.3",
                              "+1.2.3",
                              "1.a.3",
                              "1..3",
                              "1.2.3-alpha+",
                              "18446744073709551616.0.0",
                              "0x1.2.3",
                              "1.2.3\n"}) {
        // The quotes make an empty text or a trailing space visible in the failure message.
        EXPECT_FALSE(lire_version(texte).has_value()) << '"' << texte << '"';
    }
}

TEST(Version, OrdreDePreseance) {
    // Each version ranks below every one after it.
    const std::vector<std::string> ordre{
        "0.9.99",
        "1.0.0-0",
        "1.0.0-9",
        "1.0.0-10",
        "1.0.0-99999999999999999999",
        "1.0.0-B",
        "1.0.0-alpha",
        "1.0.0-alpha.1",
        "1.0.0-alpha.beta",
        "1.0.0-beta",
        "1.0.0-beta.2",
        "1.0.0-beta.11",
        "1.0.0-rc.1",
        "1.0.0",
        "1.0.1",
        "1.1.0",
        "2.0.0",
        "10.0.0",
    };
    // Compares every pair, not just neighbours, and in both directions, so an ordering that is not
    // transitive or not symmetric fails. "1.0.0-9" before "1.0.0-10" rules out comparing digits as
    // text, and 99999999999999999999 is beyond 64 bits, so it rules out converting them to such an
    // integer.
    for (std::size_t i = 0; i < ordre.size(); ++i) {
        const auto a = lire_version(ordre[i]);
        ASSERT_TRUE(a.has_value()) << ordre[i];
        EXPECT_TRUE(std::is_eq(comparer_versions(*a, *a))) << ordre[i];
        for (std::size_t j = i + 1; j < ordre.size(); ++j) {
            const auto b = lire_version(ordre[j]);
            ASSERT_TRUE(b.has_value()) << ordre[j];
            EXPECT_TRUE(std::is_lt(comparer_versions(*a, *b))) << ordre[i] << " < " << ordre[j];
            EXPECT_TRUE(std::is_gt(comparer_versions(*b, *a))) << ordre[j] << " > " << ordre[i];
        }
    }
}

TEST(Version, MetadonneesEtPrefixeSansEffet) {
    // `std::pair` deduces two `const char*` whatever the lengths of the literals, which gives the
    // braced list a single element type.
    for (const auto& [a, b] : {std::pair{"1.0.0+a", "1.0.0+b"}, std::pair{"v1.0.0", "1.0.0+x"},
                               std::pair{"1.0.0-rc.1+x", "v1.0.0-rc.1"}}) {
        // Equal here means equal in rank: the first pair differs in its build metadata, "a"
        // against "b", and still compares equal.
        EXPECT_TRUE(std::is_eq(comparer_versions(*lire_version(a), *lire_version(b))))
            << a << " " << b;
    }
}

} // namespace
