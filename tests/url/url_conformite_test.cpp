// The URL parser against the web-platform-tests data, entry by entry.
#include "logique/url/url.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using nlohmann::json;

// Reads one data file as binary, so its bytes reach the JSON parser untranslated on every
// platform. EXPECT_TRUE only records the failure and names the file; json::parse then throws on
// the unreadable stream, so a test cannot go on with empty data.
json lire(const std::string& nom) {
    std::ifstream fichier(std::string(DONNEES_TEST) + "/wpt/" + nom, std::ios::binary);
    EXPECT_TRUE(fichier) << nom;
    return json::parse(fichier);
}

// Entries left out, by input, with the reason. Keep empty unless an entry cannot apply here.
const std::map<std::string, std::string, std::less<>> entrees_ecartees = {};

std::string decrire(const json& cas) {
    return cas.dump();
}

// Parses from a buffer of exactly the input's size, so that the sanitizers see any overrun.
std::expected<logique::Url, logique::ErreurUrl> analyser_exact(const std::string& entree,
                                                               const logique::Url* base) {
    // The array has no terminating NUL, so the parser must rely on the view's length alone. It is
    // freed on return, so the returned Url must not point into it. An empty entry gives a
    // zero-length array and an empty view.
    const auto octets = std::make_unique<char[]>(entree.size());
    std::copy(entree.begin(), entree.end(), octets.get());
    return logique::analyser_url(std::string_view(octets.get(), entree.size()), base);
}

// The differences between a parsed URL and an entry's expected getters; empty when they agree.
std::string ecarts(const logique::Url& url, const json& cas) {
    // The keys are spelled as in the JSON entries, because each one is used below to look up its
    // expected value. A misspelled key would never be found and its getter would silently go
    // unchecked.
    const std::pair<const char*, std::string> obtenus[] = {
        {"href", logique::serialiser_url(url)},
        {"protocol", logique::protocole(url)},
        {"username", url.utilisateur},
        {"password", url.mot_de_passe},
        {"host", logique::hote_et_port(url)},
        {"hostname", logique::nom_hote(url)},
        {"port", logique::texte_port(url)},
        {"pathname", logique::texte_chemin(url)},
        {"search", logique::recherche(url)},
        {"hash", logique::ancre(url)},
        {"origin", logique::origine_serialisee(url)},
    };
    std::ostringstream sortie;
    for (const auto& [cle, valeur] : obtenus) {
        // A getter the entry does not mention is not compared. With "port" expected empty and
        // "8080" obtained, the text gains port="8080" attendu "".
        if (cas.contains(cle) && cas.at(cle).get<std::string>() != valeur) {
            sortie << " " << cle << "=\"" << valeur << "\" attendu \""
                   << cas.at(cle).get<std::string>() << "\"";
        }
    }
    return sortie.str();
}

// Prints only and decides nothing: the verdict comes from the EXPECT lines that follow each call.
void bilan(const char* fichier, int reussis, int total, std::size_t ecartes) {
    std::cout << fichier << " : passed " << reussis << " / " << total << " (" << ecartes
              << " left out)\n";
}

TEST(UrlConformite, UrlTestData) {
    const json donnees = lire("urltestdata.json");
    int total = 0;
    int reussis = 0;
    std::size_t ecartes = 0;
    for (const auto& cas : donnees) {
        if (cas.is_string()) {
            continue; // a comment
        }
        const auto entree = cas.at("input").get<std::string>();
        if (entrees_ecartees.contains(entree)) {
            ++ecartes;
            continue;
        }
        // Counted before the base is parsed, so an entry whose base is refused still weighs in the
        // total and breaks the final equality.
        ++total;
        // Declared outside the if so that the pointer handed to the parser stays valid during the
        // call. It stays empty when the entry's base is null, and the parser then receives
        // nullptr.
        std::optional<logique::Url> base;
        if (!cas.at("base").is_null()) {
            auto analyse = logique::analyser_url(cas.at("base").get<std::string>());
            if (!analyse) {
                ADD_FAILURE() << "base illisible : " << decrire(cas);
                continue;
            }
            base = std::move(*analyse);
        }
        const auto url = analyser_exact(entree, base ? &*base : nullptr);
        // The key may be absent, which means that the entry must parse.
        const bool echec_attendu = cas.value("failure", false);
        // Each mismatch reports its entry and moves on, so one run lists them all. The success
        // count is reached in two cases only: a refusal that was expected, or a parse whose
        // getters all agree.
        if (echec_attendu) {
            if (url) {
                ADD_FAILURE() << "accepté à tort (" << logique::serialiser_url(*url)
                              << ") : " << decrire(cas);
                continue;
            }
        } else if (!url) {
            ADD_FAILURE() << "refusé à tort (" << logique::texte_erreur_url(url.error())
                          << ") : " << decrire(cas);
            continue;
        } else if (const auto difference = ecarts(*url, cas); !difference.empty()) {
            ADD_FAILURE() << difference << " : " << decrire(cas);
            continue;
        }
        ++reussis;
    }
    bilan("urltestdata.json", reussis, total, ecartes);
    EXPECT_EQ(reussis, total);
    // Without this floor an empty array would pass, since 0 equals 0.
    EXPECT_GT(total, 800); // the whole file was read
}

// Domain to ASCII as the host parser applies it: "https://{input}/x", compared on its host.
TEST(UrlConformite, ToAscii) {
    const json donnees = lire("toascii.json");
    int total = 0;
    int reussis = 0;
    for (const auto& cas : donnees) {
        if (cas.is_string()) {
            continue;
        }
        ++total;
        const auto entree = cas.at("input").get<std::string>();
        // The input is pasted between the scheme and the path, so what is tested is the parser's
        // whole route to a host, not a conversion function called alone.
        const auto url = analyser_exact("https://" + entree + "/x", nullptr);
        // A null output means that the domain must be refused. When it is, control falls through
        // to the success count.
        if (cas.at("output").is_null()) {
            if (url) {
                ADD_FAILURE() << "accepté à tort (" << logique::nom_hote(*url)
                              << ") : " << decrire(cas);
                continue;
            }
        } else {
            const auto attendu = cas.at("output").get<std::string>();
            if (!url) {
                ADD_FAILURE() << "refusé à tort : " << decrire(cas);
                continue;
            }
            // The path is checked too, because a delimiter in the input would end the host early:
            // "a/b" would give host "a" and path "/b/x", which the host comparison alone could
            // miss.
            if (logique::nom_hote(*url) != attendu || logique::texte_chemin(*url) != "/x") {
                ADD_FAILURE() << "hôte \"" << logique::nom_hote(*url) << "\" : " << decrire(cas);
                continue;
            }
        }
        ++reussis;
    }
    // The exclusion map is not consulted in this test, hence the constant 0.
    bilan("toascii.json", reussis, total, 0);
    EXPECT_EQ(reussis, total);
    EXPECT_GT(total, 80);
}

} // namespace
