/*
 * Checks what the offline page is given: the wait before the next attempt and the address that
 * carries its texts. The address tests parse the URL, split its query and decode the values, then
 * compare them with the texts of the catalogue. What is tested is thus what a reader of the query
 * gets, not how it was written.
 */
#include "logique/hors_ligne.h"
#include "logique/texte/catalogue.h"
#include "logique/url/pourcent.h"
#include "logique/url/url.h"

#include <gtest/gtest.h>
#include <map>

namespace {

using logique::Langue;
using namespace std::chrono_literals;

// The wait is 2 to the power of the failure count: 5 failures give 32 s, and 6 would give 64 s but
// stop at 60. Zero counts as one failure. The last two counts would overflow a plain shift or
// doubling, so the limit must apply before that.
TEST(HorsLigne, DelaiDoubleDeDeuxSecondesJusquAUneMinute) {
    const struct {
        std::uint32_t echecs;
        std::chrono::seconds delai;
    } cas[] = {{0, 2s},  {1, 2s},  {2, 4s},  {3, 8s},   {4, 16s},
               {5, 32s}, {6, 60s}, {7, 60s}, {40, 60s}, {4000000000U, 60s}};
    for (const auto& c : cas) {
        EXPECT_EQ(logique::delai_nouvel_essai(c.echecs), c.delai) << c.echecs;
    }
}

// The query's values, decoded.
std::map<std::string, std::string> parametres(const std::string& adresse) {
    const auto url = logique::analyser_url(adresse);
    EXPECT_TRUE(url.has_value()) << adresse;
    std::map<std::string, std::string> valeurs;
    // EXPECT_TRUE does not stop the function, so this guard keeps a bad address from being
    // dereferenced.
    if (!url || !url->requete) {
        return valeurs;
    }
    std::string_view reste = *url->requete;
    while (!reste.empty()) {
        const auto fin = reste.find('&');
        const auto paire = reste.substr(0, fin);
        const auto egal = paire.find('=');
        EXPECT_NE(egal, std::string_view::npos) << paire;
        // '+' is never produced: every byte outside the unreserved set is encoded.
        EXPECT_EQ(paire.find('+'), std::string_view::npos) << paire;
        // Names and values are separated before decoding, so an encoded "&" or "=" stays inside
        // its value.
        valeurs[std::string(paire.substr(0, egal))] =
            logique::decoder_pourcent(paire.substr(egal + 1));
        // Without the npos case, fin + 1 would wrap to 0 and the loop would never end.
        reste = fin == std::string_view::npos ? std::string_view{} : reste.substr(fin + 1);
    }
    return valeurs;
}

// Comparing whole maps makes a missing, extra or misnamed parameter fail.
TEST(HorsLigne, LaPageRecoitSesTextesLePortailEtLHeure) {
    for (const auto langue : {Langue::fr, Langue::en}) {
        const auto adresse =
            logique::adresse_page_hors_ligne(langue, "https://portail.exemple.fr:8443", 1765900000);
        EXPECT_TRUE(adresse.starts_with("coque://hors-ligne/index.html?")) << adresse;
        const auto textes = logique::textes_hors_ligne(langue);
        const std::map<std::string, std::string> attendu{
            {"langue", langue == Langue::en ? "en" : "fr"},
            {"titre", std::string(textes.titre)},
            {"explication", std::string(textes.explication)},
            {"portail", "https://portail.exemple.fr:8443"},
            {"bouton", std::string(textes.bouton)},
            {"prochain", std::string(textes.prochain)},
            {"essai", "1765900000"},
        };
        EXPECT_EQ(parametres(adresse), attendu);
        // The comparison above takes its expected text from the same catalogue, so it would not
        // notice a translation that lost the placeholder.
        EXPECT_NE(textes.prochain.find("{heure}"), std::string_view::npos);
    }
    EXPECT_EQ(logique::textes_hors_ligne(Langue::fr).bouton, "Réessayer maintenant");
    EXPECT_EQ(logique::textes_hors_ligne(Langue::en).bouton, "Retry now");
}

// Left unencoded, "&" would start a new parameter and "#" would end the query. The count of seven
// shows that neither happened.
TEST(HorsLigne, UnPortailAuxCaracteresReservesResteUneSeuleValeur) {
    const auto adresse =
        logique::adresse_page_hors_ligne(Langue::fr, "https://é.exemple.fr/a?b=c&d#e", 0);
    const auto valeurs = parametres(adresse);
    EXPECT_EQ(valeurs.at("portail"), "https://é.exemple.fr/a?b=c&d#e");
    EXPECT_EQ(valeurs.size(), 7U);
}

} // namespace
