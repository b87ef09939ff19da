/*
 * Checks the commands a web page can send to the desktop program, from the outside: each test
 * calls through the fake bridge as a given origin, then looks at the answer and at what the fakes
 * recorded. An answer has three outcomes that the tests keep apart: success, failure with a JSON
 * message, and refusal because of the origin. Effects are read from the application's state, the
 * tray redraw count, the notifications shown, the log and the settings file.
 */
#include "faux.h"

#include <gtest/gtest.h>

namespace {

using essais::Bureau;

// The same address as in the settings written by SetUp(), which makes it the origin whose page may
// call the bureau_ commands.
constexpr const char* instance = "https://portail.exemple.fr";

// GoogleTest builds a new fixture for each test, so every test has its own Bureau, profile folder
// and application. The settings file is written before the application is created.
class CommandesTest : public ::testing::Test {
protected:
    Bureau bureau;
    void SetUp() override {
        essais::ecrire_fichier(
            bureau.fichier_reglages(),
            R"({"instance": "https://portail.exemple.fr", "marque": "Opérateur"})");
        ASSERT_TRUE(bureau.creer().preparer(false, {"telephone-bureau"})); // the brand: held
    }
    coque::ReponsePont appeler(const std::string& commande, const std::string& arguments = "") {
        return bureau.pont.appeler(instance, commande, arguments);
    }
};

// Refusal goes by the whole origin and the command together: the configured page may not use the
// set-up commands, the local page may not use the bureau_ ones, and the same host on port 8443
// counts as another origin. An unknown command from a foreign origin is refused too, not reported
// as unknown.
TEST_F(CommandesTest, OriginesRefusees) {
    const struct {
        std::string origine, commande;
    } cas[] = {
        {instance, "configurer_instance"},
        {instance, "premier_infos"},
        {"coque://local", "bureau_infos"},
        {"https://autre.exemple.fr", "bureau_infos"},
        {"https://autre.exemple.fr", "commande_inexistante"},
        {"https://portail.exemple.fr:8443", "bureau_etat"},
        {"null", "bureau_infos"},
    };
    for (const auto& c : cas) {
        const auto reponse = bureau.pont.appeler(c.origine, c.commande, R"({"adresse":"x.fr"})");
        EXPECT_TRUE(reponse.refuse) << c.origine << " " << c.commande;
    }
    // Lets background work finish first, since a request started by mistake could otherwise come
    // after the check.
    bureau.attendre();
    // No set-up probe (the brand refresh waits for the page's load, which no test here ends).
    EXPECT_TRUE(bureau.http.requetes().empty());
}

// The answer is compared as exact text, so a new function, another order or another version number
// has to be reflected here. Command names are case-sensitive: the capital in Bureau_etat makes it
// unknown, which is a failure but not a refusal.
TEST_F(CommandesTest, BureauInfosEtCommandeInconnue) {
    EXPECT_EQ(
        appeler("bureau_infos").json,
        R"({"version":"0.1.0","plateforme":"linux","fonctions":["notification","etat","composer","demarrage","langue"]})");
    const auto inconnue = appeler("Bureau_etat");
    EXPECT_FALSE(inconnue.succes);
    EXPECT_FALSE(inconnue.refuse);
    EXPECT_EQ(inconnue.json, R"("commande inconnue : Bureau_etat")");
}

TEST_F(CommandesTest, BureauEtatRafraichitSeulementQuandQuelqueChoseChange) {
    // Taken after SetUp(), so that redraws made while starting are not counted. The same state
    // sent twice gives avant + 1 both times; changing only en_appel gives avant + 2.
    const int avant = bureau.zone.rafraichissements;
    EXPECT_EQ(appeler("bureau_etat", R"({"ligne":"pret","manques":0,"en_appel":false})").json,
              "null");
    EXPECT_EQ(bureau.zone.rafraichissements, avant + 1);
    (void)appeler("bureau_etat", R"({"ligne":"pret","manques":0,"en_appel":false})");
    EXPECT_EQ(bureau.zone.rafraichissements, avant + 1);
    (void)appeler("bureau_etat", R"({"ligne":"pret","manques":0,"en_appel":true})");
    EXPECT_EQ(bureau.zone.rafraichissements, avant + 2);
    EXPECT_TRUE(bureau.application->etat().telephone.lire().en_appel);
}

TEST_F(CommandesTest, BureauEtatArgumentsInvalidesNeChangentRien) {
    (void)appeler("bureau_etat", R"({"ligne":"pret","manques":3,"en_appel":false})");
    // The starting count of 3 differs from the count in most of the bad messages, so a partly
    // applied one would show.
    const auto avant = bureau.application->etat().telephone.lire();
    // The count must be an integer from 0 to 4294967295: 4294967296 is one too many, and 3.0 is
    // rejected although it equals 3. A missing field, a null, a repeated key and text that is not
    // JSON fail as well, without being refusals.
    for (const char* arguments : {
             R"({"ligne":"pret","manques":4294967296,"en_appel":false})",
             R"({"ligne":"pret","manques":-1,"en_appel":false})",
             R"({"ligne":"pret","manques":2.5,"en_appel":false})",
             R"({"ligne":"pret","manques":3.0,"en_appel":false})",
             R"({"ligne":"hors_ligne","manques":1})",
             R"({"ligne":"pret","manques":1,"en_appel":null})",
             R"({"ligne":"pret","ligne":"pret","manques":1,"en_appel":true})",
             "pas du json",
         }) {
        const auto reponse = appeler("bureau_etat", arguments);
        EXPECT_FALSE(reponse.succes) << arguments;
        EXPECT_FALSE(reponse.refuse) << arguments;
        EXPECT_EQ(bureau.application->etat().telephone.lire(), avant) << arguments;
    }
    // The upper bound itself is accepted, and so is a line state of "x": that field is not limited
    // to a fixed list.
    EXPECT_TRUE(
        appeler("bureau_etat", R"({"ligne":"x","manques":4294967295,"en_appel":false})").succes);
    EXPECT_EQ(bureau.application->etat().telephone.lire().manques, 4294967295u);
}

// Reading the number consumes it: null before a link arrives, the number once, then null again.
TEST_F(CommandesTest, BureauNumeroUneSeuleFois) {
    EXPECT_EQ(appeler("bureau_numero").json, "null");
    bureau.application->recevoir_lien_appel("+33123456789");
    EXPECT_EQ(appeler("bureau_numero").json, R"("+33123456789")");
    EXPECT_EQ(appeler("bureau_numero").json, "null");
}

TEST_F(CommandesTest, BureauDemarrage) {
    // Without `actif`, or with null, the command only reads the setting; with true or false it
    // changes it and answers with the new state.
    EXPECT_EQ(appeler("bureau_demarrage").json, "false");
    EXPECT_EQ(appeler("bureau_demarrage", R"({"actif":null})").json, "false");
    EXPECT_EQ(appeler("bureau_demarrage", R"({"actif":true})").json, "true");
    EXPECT_TRUE(bureau.demarrage.inscrit);
    EXPECT_EQ(appeler("bureau_demarrage", R"({"actif":false})").json, "false");
    EXPECT_NE(bureau.journal().find("lancement à l'ouverture de session : oui\n"),
              std::string::npos);
    EXPECT_NE(bureau.journal().find("lancement à l'ouverture de session : non\n"),
              std::string::npos);
    bureau.demarrage.erreur = "registre illisible";
    const auto erreur = appeler("bureau_demarrage");
    EXPECT_FALSE(erreur.succes);
    EXPECT_EQ(erreur.json, R"("registre illisible")");
}

TEST_F(CommandesTest, EssaiNotification) {
    EXPECT_EQ(appeler("bureau_essai_notification", R"({"titre":"T","corps":"C"})").json, "null");
    ASSERT_EQ(bureau.notifications.affichees.size(), 1u);
    EXPECT_FALSE(bureau.notifications.affichees[0].appel);
    bureau.notifications.erreur = "pas de serveur de notifications";
    const auto echec = appeler("bureau_essai_notification", R"({"titre":"T","corps":"C"})");
    EXPECT_FALSE(echec.succes);
    EXPECT_EQ(echec.json, R"("pas de serveur de notifications")");
}

TEST_F(CommandesTest, LangueDuCompte) {
    const auto avant = bureau.zone.rafraichissements;
    // Values that are not accepted still get a null answer, not an error, and leave the stored
    // language unset.
    for (const char* illisible : {R"({"langue":"fr-FR"})", R"({"langue":"français"})"}) {
        EXPECT_EQ(appeler("bureau_langue", illisible).json, "null");
    }
    EXPECT_FALSE(bureau.application->etat().reglages.lire().langue);

    // The interface is already in French, so the choice is written to the settings without a log
    // line or a tray redraw. " EN " below is trimmed and lowered to "en", and being a real change
    // it causes both.
    EXPECT_EQ(appeler("bureau_langue", R"({"langue":"fr"})").json, "null");
    EXPECT_EQ(bureau.application->etat().reglages.lire().langue, "fr"); // stored though unchanged
    EXPECT_EQ(bureau.journal().find("langue du compte"), std::string::npos);
    EXPECT_EQ(bureau.zone.rafraichissements, avant);

    (void)appeler("bureau_langue", R"({"langue":" EN "})");
    EXPECT_EQ(bureau.application->etat().langue.lire(), logique::Langue::en);
    EXPECT_NE(bureau.journal().find("langue du compte : en\n"), std::string::npos);
    EXPECT_EQ(bureau.zone.rafraichissements, avant + 1);
    EXPECT_NE(essais::lire_fichier(bureau.fichier_reglages()).find(R"("langue": "en")"),
              std::string::npos);
}

// A page that calls at will gets a burst, then the pace of logique/cadence.h: nothing it asks is
// lost that matters (the latest call, the latest state), and the desktop is not flooded.
TEST_F(CommandesTest, UnFlotDeLaPageEstRalenti) {
    bureau.executeur.oublier_differees(); // the start-up's timers: not what is looked at here
    auto& affichees = bureau.notifications.affichees;
    std::size_t refusees = 0;
    // Out of 100 calls 3 are shown and 97 fail, with an error the page can read. The test never
    // advances its clock.
    for (int i = 0; i < 100; ++i) {
        refusees +=
            appeler("bureau_essai_notification", R"({"titre":"T","corps":"C"})").succes ? 0u : 1u;
    }
    EXPECT_EQ(affichees.size(), 3u);
    EXPECT_EQ(refusees, 97u);
    EXPECT_EQ(appeler("bureau_essai_notification", R"({"titre":"T","corps":"C"})").json,
              R"("notifications trop rapprochées")");

    // Calls: the first ones at once, then the latest of the flood once the wait is over. The
    // user looks elsewhere, so that each call shown is a notification.
    affichees.clear();
    // Unlike the trial notifications, every call is answered null, even when it is not shown at
    // once. Focus is cleared on each turn because the fake window keeps it once focaliser() has
    // set it.
    for (int i = 0; i < 100; ++i) {
        bureau.fenetre.focus = false;
        const auto arguments = R"({"titre":"Appel )" + std::to_string(i) +
                               R"(","corps":"C","repondre":"R","refuser":"X"})";
        EXPECT_EQ(appeler("bureau_appel_entrant", arguments).json, "null");
    }
    ASSERT_EQ(affichees.size(), 3u);
    EXPECT_EQ(affichees[0].titre, "Appel 0");
    // One timer serves the whole flood: calls 0, 1 and 2 were shown, and of the other 97 only
    // "Appel 99" appears when it fires, making 4.
    ASSERT_EQ(bureau.executeur.differees(), 1u);
    EXPECT_GT(bureau.executeur.delais().back(), std::chrono::milliseconds::zero());
    EXPECT_LE(bureau.executeur.delais().back(), std::chrono::seconds(1));
    bureau.fenetre.focus = false;
    ASSERT_TRUE(bureau.executeur.executer_un());
    ASSERT_EQ(affichees.size(), 4u);
    EXPECT_EQ(affichees.back().titre, "Appel 99");
    // A waiting call that ends meanwhile is never shown.
    EXPECT_EQ(appeler("bureau_appel_entrant",
                      R"({"titre":"Fini","corps":"","repondre":"R","refuser":"X"})")
                  .json,
              "null");
    EXPECT_EQ(appeler("bureau_fin_appel").json, "null");
    // Runs every timer left, so that a call wrongly kept would have its chance to appear.
    while (bureau.executeur.executer_un()) {
    }
    EXPECT_NE(affichees.back().titre, "Fini");

    // Tray redraws: a burst, then one redraw of the latest state.
    const auto avant = bureau.zone.rafraichissements;
    // Starting at 1 makes each state differ from the one before; a repeated state would cause no
    // redraw and prove nothing. Eight redraws happen at once and a single delayed one brings the
    // last count, 100, into the tooltip.
    for (std::uint32_t i = 1; i <= 100; ++i) {
        (void)appeler("bureau_etat", R"({"ligne":"pret","manques":)" + std::to_string(i) +
                                         R"(,"en_appel":false})");
    }
    EXPECT_EQ(bureau.zone.rafraichissements, avant + 8);
    ASSERT_EQ(bureau.executeur.differees(), 1u);
    ASSERT_TRUE(bureau.executeur.executer_un());
    bureau.attendre();
    EXPECT_EQ(bureau.zone.rafraichissements, avant + 9);
    ASSERT_TRUE(bureau.zone.apparence);
    EXPECT_NE(bureau.zone.apparence->infobulle.find("100"), std::string::npos);
}

} // namespace
