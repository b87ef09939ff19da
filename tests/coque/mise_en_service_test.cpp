// Setting up the portal and refreshing the operator's brand, against a fake network.
#include "faux.h"
#include "logique/image/png.h"
#include "logique/reglages.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

using essais::Bureau;

constexpr const char* marque_ok = R"({"nom":"Opérateur","icone":"/logo.png","icone_deposee":true})";

// The content type comes last here so that it can default to JSON, while ReponseHttp takes it
// second. Being optional, it also allows a reply that carries no type.
coque::ReponseHttp reponse(int statut, std::string corps,
                           std::optional<std::string> type = "application/json") {
    return {statut, std::move(type), std::move(corps)};
}

std::string png_valide() {
    return essais::lire_fichier(std::filesystem::path(DONNEES_TEST) / "pngsuite" / "basn6a08.png");
}

// googletest builds a new fixture for each test, so the settings file, the journal and the fake
// network start afresh. The callbacks store their reply in resultat, which therefore has to
// outlive the wait.
class MiseEnServiceTest : public ::testing::Test {
protected:
    Bureau bureau;
    std::optional<coque::ReponsePont> resultat;

    void SetUp() override { ASSERT_TRUE(bureau.creer().preparer(false, {"telephone-bureau"})); }
    // Runs one set-up to its end and returns the JSON of the reply: "null" on success, otherwise
    // an error code that still has its JSON quotes. Clearing resultat first keeps an earlier reply
    // from passing for this one.
    std::string configurer(const std::string& adresse) {
        resultat.reset();
        bureau.application->configurer_instance(
            adresse, [this](const coque::ReponsePont& r) { resultat = r; });
        bureau.attendre();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a string.
        EXPECT_TRUE(resultat.has_value());
        return resultat ? resultat->json : "";
    }
};

TEST_F(MiseEnServiceTest, CodesDEchec) {
    bureau.http.retenir = false; // muet.exemple.fr does not answer
    bureau.http.reponses["https://html.exemple.fr/api/v1/marque"] =
        reponse(200, "<html></html>", "text/html");
    bureau.http.reponses["https://redirige.exemple.fr/api/v1/marque"] = reponse(302, "");
    // The first five addresses have no answer in the table, and a probe of them would end as
    // "injoignable" like the sixth. Their distinct codes therefore come from the address itself.
    // The last two do get an answer, but an HTML page or a redirect is no brand record.
    const struct {
        std::string adresse, code;
    } cas[] = {
        {"  ", R"("vide")"},
        {"http://portail.exemple.fr", R"("pas_https")"},
        {"https://u:p@portail.exemple.fr", R"("identifiants")"},
        {"portail", R"("hote_incomplet")"},
        {"a b", R"("invalide")"},
        {"muet.exemple.fr", R"("injoignable")"},
        {"html.exemple.fr", R"("pas_une_instance")"},
        {"redirige.exemple.fr", R"("pas_une_instance")"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(configurer(c.adresse), c.code) << c.adresse;
        EXPECT_FALSE(resultat->succes);
    }
    // Checked once after the loop: had a single case saved its address or logged a success, the
    // trace would still be there.
    EXPECT_FALSE(std::filesystem::exists(bureau.fichier_reglages()));
    EXPECT_EQ(bureau.journal().find("instance configurée"), std::string::npos);
}

TEST_F(MiseEnServiceTest, PremiereMiseEnService) {
    bureau.http.reponses["https://portail.exemple.fr/api/v1/marque"] = reponse(200, marque_ok);
    // The typed address is cut down to its origin before the probe: the host goes to lower case,
    // and /invitation, ?x=1 and #y are dropped. The fake table is keyed by the lower-case URL, so
    // without this the probe would find no answer.
    EXPECT_EQ(configurer("https://PORTAIL.exemple.fr/invitation?x=1#y"), "null");
    const auto sonde = bureau.http.requetes().front();
    // The whole list is compared, so one more header, or another order, fails the test.
    EXPECT_EQ(sonde.entetes,
              (std::vector<std::pair<std::string, std::string>>{
                  {"Accept", "application/json"}, {"User-Agent", "Telephone-bureau/0.1.0"}}));
    const auto reglages = bureau.application->etat().reglages.lire();
    EXPECT_EQ(reglages.instance, "https://portail.exemple.fr");
    EXPECT_EQ(reglages.marque, "Opérateur");
    EXPECT_TRUE(reglages.demarrage_initialise);
    EXPECT_TRUE(bureau.demarrage.inscrit);
    EXPECT_EQ(bureau.fenetre.titre, "Opérateur");
    EXPECT_EQ(bureau.fenetre.adresse, "https://portail.exemple.fr/telephone/");
    // One search over three consecutive lines also checks their order: the instance is recorded,
    // then launch at sign-in, and the bridge is granted last. The text starts at the first line's
    // message, after that line's own prefix.
    EXPECT_NE(bureau.journal().find("instance configurée : https://portail.exemple.fr\n"
                                    "1765843200 lancement à l'ouverture de session : oui\n"
                                    "1765843200 pont accordé à https://portail.exemple.fr\n"),
              std::string::npos);
    // The instance's page now reaches the softphone commands.
    EXPECT_TRUE(bureau.pont.appeler("https://portail.exemple.fr", "bureau_infos").succes);

    // The user turns launch at sign-in off; setting up again leaves it off, with no restart.
    bureau.demarrage.inscrit = false;
    EXPECT_EQ(configurer("portail.exemple.fr"), "null");
    EXPECT_FALSE(bureau.demarrage.inscrit);
    // Typed without a scheme this time, the address still comes down to the same origin, so it
    // does not count as a change of instance. AutreInstanceRelance covers the opposite case.
    EXPECT_EQ(bureau.processus.relances, 0);
}

TEST_F(MiseEnServiceTest, AutreInstanceRelance) {
    bureau.http.reponses["https://portail.exemple.fr/api/v1/marque"] = reponse(200, marque_ok);
    // This record has an empty icon and no icone_deposee key, and is still accepted as a brand.
    bureau.http.reponses["https://autre.exemple.fr/api/v1/marque"] =
        reponse(200, R"({"nom":"Autre","icone":""})");
    ASSERT_EQ(configurer("portail.exemple.fr"), "null");
    resultat.reset();
    // Called directly because the configurer helper expects a reply, and none comes when the
    // instance changes.
    bureau.application->configurer_instance("autre.exemple.fr",
                                            [this](const coque::ReponsePont& r) { resultat = r; });
    bureau.attendre();
    EXPECT_FALSE(resultat); // the command does not return: the program restarts
    EXPECT_EQ(bureau.processus.relances, 1);
    // The new instance is already in the settings when the relaunch is asked for, so the next
    // start can find it.
    EXPECT_EQ(bureau.application->etat().reglages.lire().instance, "https://autre.exemple.fr");
    EXPECT_TRUE(bureau.journal().ends_with("changement d'instance : relance\n"));
}

TEST_F(MiseEnServiceTest, EcritureImpossibleDonneAutre) {
    bureau.http.reponses["https://portail.exemple.fr/api/v1/marque"] = reponse(200, marque_ok);
    // A directory standing at the settings path plus ".tmp" makes the write fail, since a file
    // cannot be opened for writing there.
    std::filesystem::create_directories(bureau.fichier_reglages().string() + ".tmp");
    EXPECT_EQ(configurer("portail.exemple.fr"), R"("autre")");
    EXPECT_NE(bureau.journal().find("réglages non enregistrés : "), std::string::npos);
    // With the save failed, neither the instance address nor the bridge origin is set, so the
    // portal's page gets no access to the commands. The settings in memory do keep the new
    // instance, as the last check shows.
    EXPECT_FALSE(bureau.application->etat().adresse_instance.lire());
    EXPECT_FALSE(bureau.application->etat().origine_pont.lire());
    EXPECT_EQ(bureau.application->etat().reglages.lire().instance, "https://portail.exemple.fr");
}

class MarqueTest : public MiseEnServiceTest {
protected:
    // Starts each brand test from a portal already set up with marque_ok. The base SetUp is called
    // by hand because this override replaces it, and the application has to be prepared before
    // configurer runs.
    void SetUp() override {
        MiseEnServiceTest::SetUp();
        bureau.http.reponses["https://portail.exemple.fr/api/v1/marque"] = reponse(200, marque_ok);
        ASSERT_EQ(configurer("portail.exemple.fr"), "null");
        // Drops the set-up's own requests, so that the tests count just those they cause.
        bureau.http.oublier_requetes();
    }
    std::filesystem::path fichier_icone() const {
        return bureau.fichier_reglages().parent_path() / "icone-operateur.png";
    }
};

TEST_F(MarqueTest, IconeAccepteeOuRefusee) {
    const std::string png = png_valide();
    // The type is compared with its case, and a parameter after the semicolon is tolerated. The
    // last two rows pad the image with zero bytes to exactly 524288 bytes, which is accepted, and
    // to 524289, which is refused.
    const struct {
        std::optional<std::string> type;
        int statut;
        std::string corps;
        bool acceptee;
    } cas[] = {
        {"image/png", 200, png, true},
        {"image/png; charset=x", 200, png, true},
        {"IMAGE/PNG", 200, png, false},
        {"image/jpeg", 200, png, false},
        {std::nullopt, 200, png, false},
        {"image/png", 404, png, false},
        {"image/png", 200, "pas une image", false},
        // Bytes after the image's end still count towards the bound.
        {"image/png", 200, png + std::string(524288 - png.size(), '\0'), true},
        {"image/png", 200, png + std::string(524288 - png.size() + 1, '\0'), false},
    };
    for (const auto& c : cas) {
        // Both the file and the images in memory are cleared, otherwise an icon accepted by an
        // earlier row would make a refused one look accepted.
        std::filesystem::remove(fichier_icone());
        bureau.application->etat().images_operateur.ecrire({});
        bureau.http.reponses["https://portail.exemple.fr/logo.png"] = {c.statut, c.type, c.corps};
        const int avant = bureau.zone.rafraichissements;
        bureau.application->rafraichir_marque();
        bureau.attendre();
        EXPECT_EQ(std::filesystem::exists(fichier_icone()), c.acceptee) << c.type.value_or("-");
        EXPECT_EQ(!bureau.application->etat().images_operateur.lire().empty(), c.acceptee);
        // The tray is refreshed exactly once per brand refresh, whether the icon was accepted or
        // refused.
        EXPECT_EQ(bureau.zone.rafraichissements, avant + 1);
    }
}

TEST_F(MarqueTest, IconeDUneAutreOrigineJamaisDemandee) {
    bureau.http.reponses["https://portail.exemple.fr/api/v1/marque"] = reponse(
        200,
        R"({"nom":"Opérateur","icone":"https://cdn.exemple.com/logo.png","icone_deposee":true})");
    bureau.application->rafraichir_marque();
    bureau.attendre();
    const auto requetes = bureau.http.requetes();
    // One request means the brand was read and the icon on cdn.exemple.com was left alone. ASSERT
    // stops the test before requetes[0] could be read from an empty list.
    ASSERT_EQ(requetes.size(), 1u);
    EXPECT_EQ(requetes[0].adresse, "https://portail.exemple.fr/api/v1/marque");
}

TEST_F(MarqueTest, SansIconeDeposeeLeFichierDisparait) {
    // Put there by the test itself, so that the absence checked at the end can come from nothing
    // but the refresh.
    essais::ecrire_fichier(fichier_icone(), png_valide());
    bureau.http.reponses["https://portail.exemple.fr/api/v1/marque"] =
        reponse(200, R"({"nom":"Opérateur","icone":""})");
    bureau.application->rafraichir_marque();
    bureau.attendre();
    EXPECT_FALSE(std::filesystem::exists(fichier_icone()));
}

TEST_F(MarqueTest, EchecDeSondeJournaliseEtGardeTout) {
    bureau.http.retenir = false;
    // With retenir off, an address without an entry fails at once instead of staying pending. The
    // three steps then go through no answer, a bad status, and valid JSON that is not an object.
    bureau.http.reponses.clear();
    bureau.application->rafraichir_marque();
    bureau.attendre();
    EXPECT_TRUE(
        bureau.journal().ends_with("marque non lue : injoignable (no answer in the test table)\n"));
    bureau.http.reponses["https://portail.exemple.fr/api/v1/marque"] = reponse(500, "");
    bureau.application->rafraichir_marque();
    bureau.attendre();
    EXPECT_TRUE(bureau.journal().ends_with("marque non lue : pas_une_instance (status 500)\n"));
    bureau.http.reponses["https://portail.exemple.fr/api/v1/marque"] = reponse(200, "[]");
    bureau.application->rafraichir_marque();
    bureau.attendre();
    EXPECT_TRUE(
        bureau.journal().ends_with("marque non lue : pas_une_instance (not a brand record)\n"));
    // After three failed refreshes the name stored at set-up is still there.
    EXPECT_EQ(bureau.application->etat().reglages.lire().marque, "Opérateur");
}

TEST_F(MarqueTest, NomInchangeNeReecritPasLeFichier) {
    // With the file gone, any write would bring it back. The first refresh returns the stored name
    // "Opérateur" and leaves it absent; the second returns another name and must create it, which
    // proves that refreshing does save when needed.
    std::filesystem::remove(bureau.fichier_reglages());
    bureau.application->rafraichir_marque();
    bureau.attendre();
    EXPECT_FALSE(std::filesystem::exists(bureau.fichier_reglages()));
    bureau.http.reponses["https://portail.exemple.fr/api/v1/marque"] =
        reponse(200, R"({"nom":"Nouveau nom","icone":""})");
    bureau.application->rafraichir_marque();
    bureau.attendre();
    EXPECT_NE(essais::lire_fichier(bureau.fichier_reglages()).find("Nouveau nom"),
              std::string::npos);
}

// A request ended because the program is leaving is no failure: nothing is logged or answered.
TEST_F(MarqueTest, UneRequeteFinieParLeDepartNeSignaleRien) {
    // Requests without an answer are held here, so all three are still pending at the count: the
    // brand, the probe of the other instance and the update check. arreter() then ends them
    // together.
    bureau.http.reponses.clear();
    const auto avant = bureau.journal();
    // Atomic, so that a callback run on another thread can set them without a data race.
    std::atomic<bool> repondu = false, fini = false;
    bureau.application->rafraichir_marque();
    bureau.application->configurer_instance("autre.exemple.fr",
                                            [&](const coque::ReponsePont&) { repondu = true; });
    bureau.application->chercher_mise_a_jour(
        [&](const std::optional<std::string>&) { fini = true; });
    bureau.attendre();
    EXPECT_EQ(bureau.http.requetes().size(), 3u);
    bureau.http.arreter();
    bureau.attendre();
    EXPECT_EQ(bureau.journal(), avant);
    EXPECT_FALSE(repondu);
    EXPECT_FALSE(fini);
}

// The settings written from a worker (the brand) and from the UI thread (the first close, the
// account's language) at the same time: the file ends with every change.
TEST_F(MarqueTest, EcrituresSimultaneesDesReglages) {
    // Each round changes all three values: a new name, the other language, and fermeture_expliquee
    // put back to false so that closing has to set it again. A writer saving a stale copy of the
    // settings would undo one of them. Twenty rounds give the threads more chances to interleave.
    for (int i = 0; i < 20; ++i) {
        const std::string nom = "Nom " + std::to_string(i);
        const std::string langue = i % 2 == 0 ? "en" : "fr";
        bureau.http.reponses["https://portail.exemple.fr/api/v1/marque"] =
            reponse(200, R"({"nom":")" + nom + R"(","icone":""})");
        bureau.application->etat().reglages.modifier(
            [](logique::Reglages& reglages) { reglages.fermeture_expliquee = false; });
        bureau.application->rafraichir_marque();
        bureau.application->fermeture_demandee();
        bureau.application->appliquer_langue_compte(langue);
        bureau.attendre();
        // Read back from disk rather than from memory, since it is the file that could lose a
        // change. A half-written file would fail to parse and stop at the ASSERT.
        const auto fichier =
            logique::lire_reglages_texte(essais::lire_fichier(bureau.fichier_reglages()));
        ASSERT_TRUE(fichier) << i;
        EXPECT_EQ(fichier->marque, nom);
        EXPECT_EQ(fichier->langue, langue);
        EXPECT_TRUE(fichier->fermeture_expliquee);
    }
}

} // namespace
