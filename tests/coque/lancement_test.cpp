/*
 * Starts the application on fake windows, network, timers and tray, and checks what it shows, logs
 * and schedules. Settings are written before the application is prepared, since the stored portal
 * decides between the local first-run page and the softphone. The window's description records how
 * it was created, while later changes are read from the window itself. Other tests hand arguments
 * to a copy already running, or check which ones a relaunch keeps. Cases in a table get a new desk
 * each when they start the application, so no log, timer or setting passes from one to the next.
 */
#include "coque/ligne_commande.h"
#include "faux.h"

#include <gtest/gtest.h>

namespace {

using essais::Bureau;
using essais::ecrire_fichier;

// Only the first preferred language counts: German followed by French gives the English title, not
// the French one. With no language known the title is French.
TEST(Lancement, PremierLancementMontreLaPageLocale) {
    const struct {
        std::vector<std::string> langues;
        std::string titre;
    } cas[] = {{{"fr-FR"}, "Téléphone"}, {{"de-DE", "fr-FR"}, "Phone"}, {{}, "Téléphone"}};
    for (const auto& c : cas) {
        Bureau bureau;
        bureau.langues.langues = c.langues;
        ASSERT_TRUE(bureau.creer().preparer(false, {"telephone-bureau"}));
        EXPECT_EQ(bureau.fenetre.description->adresse, "coque://local/index.html");
        EXPECT_EQ(bureau.fenetre.description->titre, c.titre);
        EXPECT_TRUE(bureau.fenetre.description->visible);
        // The whole log is compared, so this also shows that no bridge was granted while there is
        // no portal.
        EXPECT_EQ(bureau.journal(), "1765843200 démarrage 0.1.0 (linux), instance à saisir\n");
        EXPECT_TRUE(bureau.zone.existe());
    }
}

TEST(Lancement, InstanceEnregistreeAccordeLePontEtChargeLeSoftphone) {
    Bureau bureau;
    ecrire_fichier(bureau.fichier_reglages(),
                   R"({"instance": "https://portail.exemple.fr:8443", "marque": ""})");
    ASSERT_TRUE(bureau.creer().preparer(false, {"telephone-bureau"}));
    // The port is part of the portal's origin and has to survive in the page address as well as in
    // the bridge grant logged below.
    EXPECT_EQ(bureau.fenetre.description->adresse, "https://portail.exemple.fr:8443/telephone/");
    EXPECT_EQ(bureau.fenetre.description->titre, ""); // a present but empty brand
    EXPECT_EQ(bureau.journal(),
              "1765843200 démarrage 0.1.0 (linux), instance https://portail.exemple.fr:8443\n"
              "1765843200 pont accordé à https://portail.exemple.fr:8443\n");
    // The first update check 30 seconds later; the brand refresh waits for the page's load.
    bureau.attendre();
    // Waiting runs the work already queued but not the delayed timer, so a request seen here would
    // be one sent too early.
    EXPECT_TRUE(bureau.http.requetes().empty());
    EXPECT_EQ(bureau.executeur.delais(),
              std::vector<std::chrono::milliseconds>{std::chrono::seconds(30)});
}

TEST(Lancement, LaMarqueSeRafraichitUneFoisApresLaFinDuPremierChargement) {
    // Loaded or not, and whatever page it was (a sign-in elsewhere): once, not at every load.
    const std::string softphone = "https://portail.exemple.fr:8443/telephone/";
    // The last case loads a page from another host, yet the brand is still asked of the stored
    // portal: the request address comes from the settings, not from the page that loaded.
    const struct {
        bool reussi;
        std::string adresse;
    } cas[] = {{true, softphone}, {false, softphone}, {true, "https://sso.exemple.fr/"}};
    for (const auto& c : cas) {
        Bureau bureau;
        ecrire_fichier(bureau.fichier_reglages(),
                       R"({"instance": "https://portail.exemple.fr:8443"})");
        ASSERT_TRUE(bureau.creer().preparer(false, {"telephone-bureau"}));
        auto& gestionnaires = bureau.fenetre.gestionnaires;
        (c.reussi ? gestionnaires.chargement_reussi
                  : gestionnaires.chargement_impossible)(c.adresse);
        bureau.attendre();
        // Both outcomes are reported again after the first one has been handled; a refresh tied to
        // every load would make three requests instead of one.
        gestionnaires.chargement_reussi(softphone);
        gestionnaires.chargement_impossible(softphone);
        bureau.attendre();
        const auto requetes = bureau.http.requetes();
        ASSERT_EQ(requetes.size(), 1u) << c.adresse;
        EXPECT_EQ(requetes[0].adresse, "https://portail.exemple.fr:8443/api/v1/marque");
    }
    // No portal yet: the first-run page's load asks nobody.
    Bureau bureau;
    ASSERT_TRUE(bureau.creer().preparer(false, {"telephone-bureau"}));
    bureau.fenetre.gestionnaires.chargement_reussi("coque://local/index.html");
    bureau.attendre();
    EXPECT_TRUE(bureau.http.requetes().empty());
}

// A stored portal without TLS is treated as if none were set: local page, and no bridge line after
// the start-up line. The file is compared byte for byte, so the refused value stays in it.
TEST(Lancement, InstanceHttpEnregistreeEstIgnoreeSansToucherAuFichier) {
    Bureau bureau;
    const std::string contenu = R"({"instance": "http://portail.exemple.fr"})";
    ecrire_fichier(bureau.fichier_reglages(), contenu);
    ASSERT_TRUE(bureau.creer().preparer(false, {"telephone-bureau"}));
    EXPECT_EQ(bureau.fenetre.description->adresse, "coque://local/index.html");
    EXPECT_TRUE(bureau.journal().ends_with("instance à saisir\n"));
    EXPECT_EQ(essais::lire_fichier(bureau.fichier_reglages()), contenu);
}

// The window is still created, only hidden, so a later launch has one to show.
TEST(Lancement, MinimiseCreeLaFenetreCachee) {
    Bureau bureau;
    ASSERT_TRUE(bureau.creer().preparer(true, {"telephone-bureau", "--minimise"}));
    EXPECT_FALSE(bureau.fenetre.description->visible);
}

// The number is kept without its scheme, ready for the page to take. A link given at first launch
// leaves no log line and runs no script, unlike one handed to a running copy, which is logged.
TEST(Lancement, LienDeLancementAttendSansJournalNiSignal) {
    Bureau bureau;
    ASSERT_TRUE(bureau.creer().preparer(false, {"telephone-bureau", "callto:+33123456789"}));
    EXPECT_EQ(bureau.application->etat().numero_en_attente.lire(), "+33123456789");
    EXPECT_EQ(bureau.journal().find("lien"), std::string::npos);
    EXPECT_TRUE(bureau.fenetre.scripts.empty());
    // The first-run page's answer has no field for the waiting number.
    EXPECT_EQ(bureau.pont.appeler("coque://local", "premier_infos").json,
              R"({"langue":"fr","instance":null,"version":"0.1.0"})");
}

TEST(Lancement, EchecDeFenetreOuDeZoneArreteSansJournal) {
    // Each round refuses one of the two, so the error text tells which creation stopped the start.
    for (const bool fenetre : {true, false}) {
        Bureau bureau;
        bureau.fenetre.creation_refusee = fenetre;
        bureau.zone.creation_refusee = !fenetre;
        const auto resultat = bureau.creer().preparer(false, {"telephone-bureau"});
        ASSERT_FALSE(resultat);
        EXPECT_EQ(resultat.error(), fenetre ? "pas d'écran" : "pas de zone de notification");
        EXPECT_EQ(bureau.journal().find("échec"), std::string::npos);
    }
}

TEST(Lancement, LesOrdresDesActionsDuBureau) {
    // The desktop entry's actions: a second launch quits or opens the portal set-up, as the tray
    // menu does; a first launch with --portail starts there.
    for (const bool premier : {true, false}) {
        Bureau bureau;
        const std::vector<std::string> portail{"telephone-bureau", "--portail"};
        // Both rounds start with the minimised flag set, so the visible window below is the work
        // of --portail, whether given at first launch or by the second copy.
        ASSERT_TRUE(
            bureau.creer().preparer(true, premier ? portail : std::vector<std::string>{"p"}));
        if (!premier) {
            bureau.application->seconde_copie(portail);
        }
        EXPECT_TRUE(bureau.fenetre.visible) << premier;
        EXPECT_EQ(bureau.fenetre.adresse, "coque://local/index.html");
        EXPECT_FALSE(bureau.processus.code_sortie);
    }
    Bureau bureau;
    ASSERT_TRUE(bureau.creer().preparer(true, {"telephone-bureau", "--minimise"}));
    bureau.application->seconde_copie({"telephone-bureau", "--quitter"});
    // Quitting ends with code 0 and does not bring up the hidden window on the way.
    EXPECT_EQ(bureau.processus.code_sortie, 0);
    EXPECT_FALSE(bureau.fenetre.visible);
    EXPECT_TRUE(bureau.journal().ends_with(" quitter\n"));
}

// The program name is dropped along with the links and the one-time orders, so a relaunch does not
// dial the same number again or reopen the portal set-up. Near spellings such as "--portail=x" or
// "--QUITTER" are dropped too.
TEST(Lancement, UneRelanceNeGardeQueMinimise) {
    const struct {
        std::vector<std::string> arguments, relance;
    } cas[] = {
        {{"p"}, {}},
        {{"p", "--minimise"}, {"--minimise"}},
        {{"p", "--quitter"}, {}},
        {{"p", "--portail", "--minimise"}, {"--minimise"}},
        {{"p", "tel:+33123456789"}, {}},
        {{"p", "tel:+33123456789", "--minimise"}, {"--minimise"}},
        {{"p", "--portail=x", "--QUITTER"}, {}},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(coque::arguments_de_relance(c.arguments), c.relance) << c.arguments.back();
    }
}

// A second launch counts as a call link only when the link is the sole argument after the program
// name and its scheme is accepted: an extra word or "sip:" makes it an ordinary launch.
TEST(Lancement, SecondLancement) {
    const struct {
        std::vector<std::string> arguments;
        bool lien;
    } cas[] = {
        {{"p", "tel:+33123456789"}, true},
        {{"p", "--minimise"}, false},
        {{"p", "tel:+33123456789", "autre"}, false},
        {{"p", "sip:+33123456789"}, false},
        {{"p"}, false},
    };
    for (const auto& c : cas) {
        Bureau bureau;
        ASSERT_TRUE(bureau.creer().preparer(true, {"telephone-bureau", "--minimise"}));
        bureau.application->seconde_copie(c.arguments);
        // Every second launch here shows the hidden window, even one that asks for --minimise.
        EXPECT_TRUE(bureau.fenetre.visible) << c.arguments.back();
        EXPECT_EQ(bureau.journal().find("lien d'appel reçu") != std::string::npos, c.lien);
        // Without a valid link the waiting number stays unset, so the log line and the stored
        // number go together.
        EXPECT_EQ(bureau.application->etat().numero_en_attente.lire().has_value(), c.lien);
    }
}

} // namespace
