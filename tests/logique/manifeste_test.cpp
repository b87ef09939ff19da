/*
 * Checks how an update manifest is read and when it announces an update. Each JSON template goes
 * through manifeste(), which puts a real signature in place of its marks, then to lire_manifeste
 * or mise_a_jour_annoncee. Accepted manifests are compared field by field, refused ones by their
 * exact message. The announcement tests add the comparison with the running version.
 */
#include "encodage_base64.h"
#include "logique/mise_a_jour/manifeste.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using logique::lire_manifeste;
using logique::mise_a_jour_annoncee;

// A fixed key of "platforms", so the results do not depend on the machine that runs the tests.
constexpr std::string_view plateforme = "linux-x86_64";

// Read once, before the tests start, and in binary because the signature is later compared byte
// for byte. If the file cannot be opened the text is empty, and the valid manifests then fail.
const std::string minisig = [] {
    std::ifstream flux(std::filesystem::path(DONNEES_TEST) /
                           "minisign/aead-minisign/message.txt.minisig",
                       std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
}();

// "@SIG@" stands for the .minisig text and "@SIG64@" for its Base64, both as JSON strings.
std::string manifeste(std::string modele) {
    // dump() adds the quotes and escapes the line breaks, which is why the marks stand unquoted in
    // the templates. Neither mark contains the other, so the order of replacement does not matter.
    for (const auto& [marque, valeur] :
         {std::pair{std::string("@SIG@"), nlohmann::json(minisig).dump()},
          std::pair{std::string("@SIG64@"),
                    nlohmann::json(essais::encoder_base64(minisig)).dump()}}) {
        // Each search starts again from the beginning, so a value that held its own mark would
        // keep this loop running forever.
        for (std::size_t p; (p = modele.find(marque)) != std::string::npos;) {
            modele.replace(p, marque.size(), valeur);
        }
    }
    return modele;
}

// A template and what must be read from it. An empty notes or pub_date stands for a key that is
// absent or null.
struct CasValide {
    const char* json;
    const char* version;
    const char* url;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
};

// The "v" of "v1.0.0" is dropped from the version read. Unknown keys are ignored, and so is the
// entry of another platform, even with "x" as its signature.
TEST(Manifeste, LecturesValides) {
    const std::vector<CasValide> cas{
        {R"({"version":"0.2.0","notes":"Corrections","pub_date":"2025-01-02T03:04:05Z",
             "platforms":{"linux-x86_64":{"url":"https://maj.exemple/p.deb","signature":@SIG@},
                          "windows-x86_64":{"url":"https://maj.exemple/p.msi","signature":"x"}}})",
         "0.2.0", "https://maj.exemple/p.deb", "Corrections", "2025-01-02T03:04:05Z"},
        {R"({"version":"v1.0.0","url":"https://maj.exemple/top.deb","signature":@SIG64@})", "1.0.0",
         "https://maj.exemple/top.deb", std::nullopt, std::nullopt},
        // When "platforms" is given it is the one source, even beside top-level fields.
        {R"({"version":"1.0.0-rc.1","notes":null,"pub_date":null,"url":"https://top","signature":"x",
             "platforms":{"linux-x86_64":{"url":"https://plat","signature":@SIG64@}}})",
         "1.0.0-rc.1", "https://plat", std::nullopt, std::nullopt},
        {R"({"version":"1.0.0","url":"https://u","signature":@SIG@,"autre":[1,2,{"x":null}]})",
         "1.0.0", "https://u", std::nullopt, std::nullopt},
    };
    for (const auto& c : cas) {
        const auto lu = lire_manifeste(manifeste(c.json), plateforme);
        // The error is only evaluated when the assertion fails, so reading it in the message is
        // sound.
        ASSERT_TRUE(lu.has_value()) << c.json << "\n" << lu.error();
        EXPECT_EQ(lu->version, c.version) << c.json;
        EXPECT_EQ(lu->url, c.url) << c.json;
        // The templates give the signature as plain text or as Base64; both must come out as the
        // same plain text.
        EXPECT_EQ(lu->signature, minisig) << c.json;
        EXPECT_EQ(lu->notes, c.notes) << c.json;
        EXPECT_EQ(lu->pub_date, c.pub_date) << c.json;
    }
}

// A template and the whole message expected, so that each row fails for its own reason and not for
// an earlier one.
struct CasRefuse {
    const char* json;
    const char* erreur;
};

// The order of the checks matters to the rows. Many use "u" as the address, which is not https,
// yet expect another message: the address scheme is judged after the version, the notes, the date
// and the signature. When "platforms" lacks this platform, complete top-level fields do not make
// up for it.
TEST(Manifeste, LecturesRefusees) {
    const std::vector<CasRefuse> cas{
        {"", "manifest is not valid JSON"},
        {R"({"version":"1.0.0","url":"u","signature":@SIG@} x)", "manifest is not valid JSON"},
        {R"({"version":"1.0.0","version":"2.0.0","url":"u","signature":@SIG@})",
         "manifest names a key twice"},
        {R"([{"version":"1.0.0"}])", "manifest is not a JSON object"},
        {R"({"url":"u","signature":@SIG@})",
         "manifest \"version\" is missing or not a non-empty text"},
        {R"({"version":1,"url":"u","signature":@SIG@})",
         "manifest \"version\" is missing or not a non-empty text"},
        {R"({"version":"1.0","url":"u","signature":@SIG@})", "manifest: invalid version \"1.0\""},
        {R"({"version":"1.0.0","notes":5,"url":"u","signature":@SIG@})",
         "manifest \"notes\" is not a text"},
        {R"({"version":"1.0.0","pub_date":{},"url":"u","signature":@SIG@})",
         "manifest \"pub_date\" is not a text"},
        {R"({"version":"1.0.0","signature":@SIG@})",
         "manifest \"url\" is missing or not a non-empty text"},
        {R"({"version":"1.0.0","url":"","signature":@SIG@})",
         "manifest \"url\" is missing or not a non-empty text"},
        {R"({"version":"1.0.0","url":"u"})",
         "manifest \"signature\" is missing or not a non-empty text"},
        {R"({"version":"1.0.0","url":"u","signature":"bm90IGEgc2lnbmF0dXJl"})",
         "manifest signature: malformed minisign signature"},
        {R"({"version":"1.0.0","url":"u","signature":"untrusted comment: x"})",
         "manifest signature: malformed minisign signature"},
        {R"({"version":"1.0.0","url":"u","signature":"@@@"})",
         "manifest signature is neither a minisign signature nor its Base64"},
        {R"({"version":"1.0.0","platforms":[],"url":"u","signature":@SIG@})",
         "manifest \"platforms\" is not an object"},
        {R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"u","signature":@SIG@}},
             "url":"u","signature":@SIG@})",
         "manifest has no package for platform \"linux-x86_64\""},
        {R"({"version":"1.0.0","platforms":{"linux-x86_64":"u"}})",
         "manifest has no package for platform \"linux-x86_64\""},
        {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"signature":@SIG@}}})",
         "manifest platform \"linux-x86_64\": \"url\" is missing or not a non-empty text"},
        // Packages come over https only.
        {R"({"version":"1.0.0","url":"u","signature":@SIG@})",
         "manifest package address is not https"},
        {R"({"version":"1.0.0","url":"http://maj.exemple/p","signature":@SIG@})",
         "manifest package address is not https"},
        {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"ftp://maj.exemple/p",
             "signature":@SIG@}}})",
         "manifest platform \"linux-x86_64\": package address is not https"},
        {R"({"version":"1.0.0","url":"file:///tmp/p","signature":@SIG@})",
         "manifest package address is not https"},
    };
    for (const auto& c : cas) {
        const auto lu = lire_manifeste(manifeste(c.json), plateforme);
        // Must come before error(), which may not be read on a manifest that was accepted.
        ASSERT_FALSE(lu.has_value()) << c.json;
        EXPECT_EQ(lu.error(), c.erreur) << c.json;
    }
}

// The announced version, the running one, and whether the first must be offered as an update.
struct CasAnnonce {
    const char* annoncee;
    const char* courante;
    bool plus_recente;
};

// Versions are ordered as in semantic versioning. Build metadata does not count, so
// "0.1.0+build.7" equals "0.1.0", and a pre-release comes before its release. Numbers compare as
// numbers: 0.10.0 is above 0.9.0 and beta.11 above beta.2, where a text comparison would say the
// opposite.
TEST(Manifeste, SeuleUneVersionPlusRecenteEstAnnoncee) {
    for (const auto& [annoncee, courante, plus_recente] : {
             CasAnnonce{"0.1.0", "0.1.0", false},
             CasAnnonce{"v0.1.0", "0.1.0", false},
             CasAnnonce{"0.1.0+build.7", "0.1.0", false},
             CasAnnonce{"0.0.9", "0.1.0", false},
             CasAnnonce{"0.1.0-rc.1", "0.1.0", false},
             CasAnnonce{"0.1.1", "0.1.0", true},
             CasAnnonce{"0.10.0", "0.9.0", true},
             CasAnnonce{"0.1.0", "0.1.0-rc.1", true},
             CasAnnonce{"1.0.0-beta.11", "1.0.0-beta.2", true},
         }) {
        const std::string json =
            manifeste(std::string(R"({"version":")") + annoncee +
                      R"(","platforms":{"linux-x86_64":{"url":"https://p","signature":@SIG@}}})");
        // The result has two levels: an error when something cannot be read, otherwise an optional
        // that is empty when there is nothing newer.
        const auto resultat = mise_a_jour_annoncee(json, courante, plateforme);
        ASSERT_TRUE(resultat.has_value()) << annoncee << " / " << courante;
        ASSERT_EQ(resultat->has_value(), plus_recente) << annoncee << " / " << courante;
        // The inner value may only be dereferenced when an update was announced.
        if (plus_recente) {
            EXPECT_EQ((*resultat)->url, "https://p");
            EXPECT_EQ((*resultat)->signature, minisig);
        }
    }
}

// An unreadable version must not pass for "no update". The first manifest is valid and far newer,
// so only the running version "0.1" can cause the error, and the prefix of the message says so.
TEST(Manifeste, ManifesteOuVersionCouranteInvalideDonneUneErreur) {
    const std::string valide =
        manifeste(R"({"version":"9.0.0","url":"https://p","signature":@SIG@})");
    EXPECT_EQ(mise_a_jour_annoncee(valide, "0.1", plateforme).error(),
              "running version: invalid version \"0.1\"");
    EXPECT_EQ(mise_a_jour_annoncee("{}", "0.1.0", plateforme).error(),
              "manifest \"version\" is missing or not a non-empty text");
}

} // namespace
