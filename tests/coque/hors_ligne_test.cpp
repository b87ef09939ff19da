// The portal out of reach: the local page, the attempts with their growing waits, the retry
// button and the network coming back.
#include "faux.h"

#include <gtest/gtest.h>

namespace {

using essais::Bureau;
using namespace std::chrono_literals;

constexpr auto softphone = "https://portail.exemple.fr/telephone/";

class HorsLigneTest : public ::testing::Test {
protected:
    Bureau bureau;
    void SetUp() override {
        essais::ecrire_fichier(bureau.fichier_reglages(),
                               R"({"instance": "https://portail.exemple.fr"})");
        ASSERT_TRUE(bureau.creer().preparer(false, {"telephone-bureau"}));
        bureau.attendre();                    // what start-up left in flight
        bureau.executeur.oublier_differees(); // the update schedule
        bureau.fenetre.demandes.clear();
    }
    coque::Application& app() { return *bureau.application; }

    // The softphone fails to load; the page that says so is shown. Returns its address.
    std::string echouer() {
        bureau.fenetre.gestionnaires.chargement_impossible(softphone);
        bureau.attendre(); // the page, after the current event
        EXPECT_FALSE(bureau.fenetre.demandes.empty());
        return bureau.fenetre.demandes.empty() ? "" : bureau.fenetre.demandes.back();
    }
    // Runs the pending timer; returns what it navigated to, if anything.
    std::vector<std::string> minuterie() {
        bureau.fenetre.demandes.clear();
        EXPECT_TRUE(bureau.executeur.executer_un());
        return bureau.fenetre.demandes;
    }
};

TEST_F(HorsLigneTest, LesEssaisSEspacentDeDeuxSecondesJusquAUneMinute) {
    const auto page = echouer();
    EXPECT_TRUE(page.starts_with("naviguer coque://hors-ligne/index.html?langue=fr&")) << page;
    EXPECT_NE(page.find("&portail=https%3A%2F%2Fportail.exemple.fr&"), std::string::npos) << page;
    // The clock of the fakes reads 1765843200: the next attempt in 2 s.
    EXPECT_TRUE(page.ends_with("&essai=1765843202")) << page;
    EXPECT_EQ(minuterie(), std::vector<std::string>{std::string("naviguer ") + softphone});

    for (const auto attendu : {4s, 8s, 16s, 32s, 60s, 60s}) {
        bureau.executeur.oublier_differees();
        echouer();
        EXPECT_EQ(bureau.executeur.delais(), std::vector<std::chrono::milliseconds>{attendu});
        EXPECT_EQ(minuterie(), std::vector<std::string>{std::string("naviguer ") + softphone});
    }
    EXPECT_NE(bureau.journal().find("portail injoignable : https://portail.exemple.fr"),
              std::string::npos);

    // Loaded at last: the next failure starts again from 2 s.
    bureau.fenetre.gestionnaires.chargement_reussi(softphone);
    EXPECT_NE(bureau.journal().find("portail de nouveau joignable"), std::string::npos);
    bureau.executeur.oublier_differees();
    echouer();
    EXPECT_EQ(bureau.executeur.delais(), std::vector<std::chrono::milliseconds>{2s});
}

TEST_F(HorsLigneTest, LaSurveillanceDuReseauDemarreAuPremierEchecDuPortailSeulement) {
    int demarrages = 0;
    app().au_premier_echec([&] { ++demarrages; });
    bureau.fenetre.gestionnaires.chargement_reussi(softphone);
    bureau.fenetre.gestionnaires.chargement_impossible("https://sso.exemple.fr/connexion");
    bureau.attendre();
    EXPECT_EQ(demarrages, 0);
    echouer();
    echouer();
    EXPECT_EQ(demarrages, 1);
}

TEST_F(HorsLigneTest, LeBoutonEssaieAussitotEtLaMinuterieNeRefaitRien) {
    echouer();
    bureau.fenetre.demandes.clear();
    const auto reponse = bureau.pont.appeler("coque://hors-ligne", "reessayer_portail");
    EXPECT_TRUE(reponse.succes);
    EXPECT_EQ(reponse.json, "null");
    EXPECT_EQ(bureau.fenetre.demandes,
              std::vector<std::string>{std::string("naviguer ") + softphone});
    // The timer of that failure comes later and finds the attempt made.
    EXPECT_EQ(minuterie(), std::vector<std::string>{});
}

TEST_F(HorsLigneTest, LeRetourDuReseauEssaieAussitot) {
    app().reseau_retrouve(); // nothing is being retried
    EXPECT_EQ(bureau.fenetre.demandes, std::vector<std::string>{});
    echouer();
    bureau.fenetre.demandes.clear();
    app().reseau_retrouve();
    EXPECT_EQ(bureau.fenetre.demandes,
              std::vector<std::string>{std::string("naviguer ") + softphone});
    EXPECT_EQ(minuterie(), std::vector<std::string>{});
}

TEST_F(HorsLigneTest, PlusRienQuandLaPageAEteQuittee) {
    echouer();
    // The user opened the first-run page from the tray menu.
    ASSERT_TRUE(bureau.fenetre.naviguer("coque://local/index.html"));
    EXPECT_EQ(minuterie(), std::vector<std::string>{});
    app().reseau_retrouve();
    EXPECT_EQ(bureau.fenetre.demandes, std::vector<std::string>{});
}

TEST_F(HorsLigneTest, SeulLePortailEstConcerne) {
    for (const auto* ailleurs :
         {"https://connexion.exemple.fr/", "https://portail.exemple.fr:8443/telephone/",
          "coque://local/index.html"}) {
        bureau.fenetre.gestionnaires.chargement_impossible(ailleurs);
        EXPECT_EQ(bureau.executeur.differees(), 0U) << ailleurs;
    }
    EXPECT_EQ(bureau.fenetre.demandes, std::vector<std::string>{});
}

TEST_F(HorsLigneTest, LeBoutonNeSertQuALaPageHorsLigne) {
    echouer();
    bureau.fenetre.demandes.clear();
    for (const auto* origine :
         {"coque://local", "https://portail.exemple.fr", "https://autre.exemple.fr", "null"}) {
        EXPECT_TRUE(bureau.pont.appeler(origine, "reessayer_portail").refuse) << origine;
    }
    for (const auto* commande : {"premier_infos", "configurer_instance", "bureau_infos"}) {
        EXPECT_TRUE(bureau.pont.appeler("coque://hors-ligne", commande).refuse) << commande;
    }
    EXPECT_EQ(bureau.fenetre.demandes, std::vector<std::string>{});
}

} // namespace
