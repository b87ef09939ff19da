// Closing to the notification area, incoming calls, signals and navigation, as the core drives
// the window, the notifications and the opener.
#include "faux.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using essais::Bureau;

// Fires the callbacks that the fake window, notification area and notifications hold, then reads
// back what the application did to those fakes, to its settings and to its journal. A test writes
// settings if it needs any, has the application created and prepared, then reports whether a panel
// shows the icon, and the fixture's helper keeps that order. The recorded lists and the journal
// build up during a test, so a later check also counts what earlier steps left. The web content
// test at the end builds its own Bureau and runs the pending timer by hand.
class FenetreTest : public ::testing::Test {
protected:
    Bureau bureau;
    // The settings have to be on disk before the application is created and prepared, since the
    // tests expect the language, brand or instance given here to apply from the start. An empty
    // string writes no file, which is the first-run case. The function returns void because
    // ASSERT_TRUE needs it, and a failed assertion leaves this helper, not the calling test.
    void demarrer(const std::string& reglages = "") {
        if (!reglages.empty()) {
            essais::ecrire_fichier(bureau.fichier_reglages(), reglages);
        }
        ASSERT_TRUE(bureau.creer().preparer(false, {"telephone-bureau"}));
        // The desktop tells soon after start-up whether a panel shows the icon.
        bureau.zone.gestionnaires.affichage(panneau);
    }
    // Read once, at the end of demarrer(), so a test that wants no panel sets it to false before
    // that call. Later changes go through the affichage callback.
    bool panneau = true;
    // Dereferences the application, so it is for use once creer() has run.
    coque::Application& app() { return *bureau.application; }
};

// With a panel present, closing hides the window and explains itself once. The flag in the
// settings is what carries "already explained" to the next close and to the next start.
TEST_F(FenetreTest, PremiereFermetureExpliqueUneFois) {
    demarrer();
    bureau.fenetre.gestionnaires.fermeture_demandee();
    EXPECT_FALSE(bureau.fenetre.visible);
    ASSERT_EQ(bureau.notifications.affichees.size(), 1u);
    EXPECT_EQ(bureau.notifications.affichees[0].titre, "Téléphone");
    EXPECT_EQ(bureau.notifications.affichees[0].corps,
              "Le téléphone reste ouvert dans la zone de notification pour recevoir vos appels. "
              "Menu de l'icône › Quitter pour le fermer.");
    EXPECT_TRUE(app().etat().reglages.lire().fermeture_expliquee);
    // Compares the whole text, so key order, the two-space indent, nulls for unset values and the
    // missing final newline are all part of what is checked.
    EXPECT_EQ(essais::lire_fichier(bureau.fichier_reglages()),
              "{\n  \"instance\": null,\n  \"marque\": null,\n  \"demarrage_initialise\": false,\n"
              "  \"fermeture_expliquee\": true,\n  \"langue\": null\n}");

    // The first close hid the window; showing it again makes the second close prove that it still
    // hides, this time without a notification.
    bureau.fenetre.visible = true;
    bureau.fenetre.gestionnaires.fermeture_demandee();
    EXPECT_FALSE(bureau.fenetre.visible);
    EXPECT_EQ(bureau.notifications.affichees.size(), 1u);
}

// Set before demarrer(), the false value makes the very first report say that no panel exists. The
// explanation then has its own wording, because the icon to look for is in the dock or task bar.
TEST_F(FenetreTest, SansPanneauLaFermetureReduitLaFenetre) {
    // GNOME without an extension: no panel shows the icon, so a hidden window could not come
    // back; it is minimised instead, and follows the panel as it comes and goes.
    panneau = false;
    demarrer(R"({"langue": "en"})");
    bureau.fenetre.visible = true;
    bureau.fenetre.gestionnaires.fermeture_demandee();
    EXPECT_TRUE(bureau.fenetre.visible);
    EXPECT_TRUE(bureau.fenetre.minimisee);
    ASSERT_EQ(bureau.notifications.affichees.size(), 1u);
    EXPECT_EQ(bureau.notifications.affichees[0].corps,
              "The phone keeps running, minimised in the dock or task bar, to receive your calls. "
              "Right-click its icon › Quit to close it.");

    // Each row is a panel report followed by a close: with the panel back the window is hidden,
    // with the panel gone it stays visible but minimised.
    const struct {
        bool affichee, visible, minimisee;
        const char* journal;
    } etapes[] = {
        {true, false, false, "zone de notification affichée"},
        {false, true, true, "zone de notification absente"},
    };
    for (const auto& e : etapes) {
        bureau.zone.gestionnaires.affichage(e.affichee);
        bureau.zone.gestionnaires.affichage(e.affichee); // told twice, logged once
        // Both flags are put back so that the result comes from this row's close and not from the
        // one before.
        bureau.fenetre.visible = true;
        bureau.fenetre.minimisee = false;
        bureau.fenetre.gestionnaires.fermeture_demandee();
        EXPECT_EQ(bureau.fenetre.visible, e.visible) << e.journal;
        EXPECT_EQ(bureau.fenetre.minimisee, e.minimisee) << e.journal;
        const auto journal = bureau.journal();
        // Equal first and last positions mean at most one occurrence, or none at all, where both
        // are npos; the check after it rules out none. The search covers the journal since
        // start-up, including the report made by demarrer().
        EXPECT_EQ(journal.find(e.journal), journal.rfind(e.journal)) << e.journal;
        EXPECT_NE(journal.find(e.journal), std::string::npos) << e.journal;
    }
    // Two more closes, one of each kind, add no notification: the explanation is given once,
    // whichever way the window goes.
    EXPECT_EQ(bureau.notifications.affichees.size(), 1u);
}

// Calls preparer() directly because demarrer() always starts with a shown window and reports the
// panel at once, while here the state before any report matters too.
TEST_F(FenetreTest, SansPanneauUneFenetreCacheeVaDansLaBarreDesTaches) {
    // Started hidden (--minimise), or hidden in the tray when the panel goes away: without a
    // panel nothing could bring it back, so it is shown minimised.
    ASSERT_TRUE(bureau.creer().preparer(true, {"telephone-bureau", "--minimise"}));
    EXPECT_FALSE(bureau.fenetre.visible);
    // A panel that shows the icon gives the user a way back, so the hidden window stays hidden.
    bureau.zone.gestionnaires.affichage(true);
    EXPECT_FALSE(bureau.fenetre.visible);
    bureau.zone.gestionnaires.affichage(false);
    EXPECT_TRUE(bureau.fenetre.visible);
    EXPECT_TRUE(bureau.fenetre.minimisee);
    // A shown window is left as it is.
    bureau.fenetre.minimisee = false;
    // Repeats the same change from present to absent as above; the one difference is that the
    // window is now visible, so it must not be minimised.
    bureau.zone.gestionnaires.affichage(true);
    bureau.zone.gestionnaires.affichage(false);
    EXPECT_FALSE(bureau.fenetre.minimisee);
}

TEST_F(FenetreTest, FermetureAvecMarqueEtEcritureImpossible) {
    demarrer(R"({"marque": "Opérateur", "langue": "en"})");
    // The settings file replaced by a folder: the write fails, the explanation still comes.
    std::filesystem::remove(bureau.fichier_reglages());
    // The folder takes the settings file's name with ".tmp" added, which is enough to make the
    // save fail, as the journal line checked below shows.
    std::filesystem::create_directories(bureau.fichier_reglages().string() + ".tmp");
    bureau.fenetre.gestionnaires.fermeture_demandee();
    ASSERT_EQ(bureau.notifications.affichees.size(), 1u);
    // The brand in the settings replaces the default title, "Téléphone", seen in the first test.
    EXPECT_EQ(bureau.notifications.affichees[0].titre, "Opérateur");
    EXPECT_EQ(bureau.notifications.affichees[0].corps,
              "The phone keeps running in the notification area to receive your calls. Use the "
              "icon's menu › Quit to close it.");
    EXPECT_NE(bureau.journal().find("réglages non enregistrés : "), std::string::npos);
    // The flag could not be saved but still holds in memory, so the second close of this run stays
    // silent.
    bureau.fenetre.gestionnaires.fermeture_demandee();
    EXPECT_EQ(bureau.notifications.affichees.size(), 1u);
}

TEST_F(FenetreTest, NotificationImpossibleEstJournalisee) {
    demarrer();
    bureau.notifications.erreur = "pas de serveur";
    bureau.fenetre.gestionnaires.fermeture_demandee();
    EXPECT_NE(bureau.journal().find("notification impossible : pas de serveur\n"),
              std::string::npos);
    // The explanation counts as given even when the platform could not show it, so a broken
    // notification server does not bring a new attempt at each close.
    EXPECT_TRUE(app().etat().reglages.lire().fermeture_expliquee);
}

// Follows a call from its arrival in a hidden window to its end. The window is shown and asks for
// attention, and the notification's texts are limited and filtered before they reach the platform.
TEST_F(FenetreTest, AppelEntrant) {
    demarrer(R"({"instance": "https://portail.exemple.fr"})");
    bureau.fenetre.visible = false;
    app().afficher_notification_appel(std::string(200, 'a'), "Ligne <1> & \"2\"\x1b", "Répondre",
                                      "Refuser");
    EXPECT_TRUE(bureau.fenetre.visible);
    EXPECT_TRUE(bureau.fenetre.attention);
    ASSERT_EQ(bureau.notifications.affichees.size(), 1u);
    // Kept as a copy because the next call adds to the list, and the identifier is needed
    // afterwards to check which notification was hidden.
    const auto premiere = bureau.notifications.affichees[0];
    // A title of 200 characters comes out as its first 120, with no ellipsis added.
    EXPECT_EQ(premiere.titre, std::string(120, 'a'));
    // Plain text for the platform to format: control characters dropped, nothing escaped.
    EXPECT_EQ(premiere.corps, "Ligne <1> & \"2\"");
    EXPECT_NE(bureau.journal().find("notification d'appel affichée\n"), std::string::npos);

    // A second call, the user now in another program, replaces the first; the end of the call
    // hides the second.
    bureau.fenetre.focus = false;
    app().afficher_notification_appel("B", "b", "R", "X");
    // Only the first identifier is in the list at this point: the new call has hidden the old
    // notification and not its own.
    EXPECT_EQ(bureau.notifications.masquees, std::vector<coque::IdNotification>{premiere.id});
    // The end of the call undoes everything the arrival set: the second notification is hidden,
    // the attention request is dropped and the stored identifier is cleared.
    app().masquer_notification_appel();
    EXPECT_EQ(bureau.notifications.masquees.size(), 2u);
    EXPECT_FALSE(bureau.fenetre.attention);
    EXPECT_FALSE(app().etat().notification_appel.lire());
}

// The user counts as looking when the window is visible, focused and not minimised. The first call
// meets all three and shows nothing; the second fails on the last one alone.
TEST_F(FenetreTest, AppelEntrantFenetreRegardeeSansNotification) {
    demarrer();
    bureau.fenetre.visible = bureau.fenetre.focus = true;
    app().afficher_notification_appel("A", "a", "R", "X");
    EXPECT_TRUE(bureau.notifications.affichees.empty());
    bureau.fenetre.minimisee = true; // minimised counts as not looking
    app().afficher_notification_appel("A", "a", "R", "X");
    EXPECT_EQ(bureau.notifications.affichees.size(), 1u);
}

TEST_F(FenetreTest, ActivationDeLaNotificationSignaleLaPage) {
    demarrer(R"({"instance": "https://portail.exemple.fr"})");
    // The argument is matched exactly, case included: "repondre" and "refuser" pass through, while
    // "Repondre" and the empty string both become "ouvrir".
    const struct {
        std::string argument, detail;
    } cas[] = {
        {"repondre", R"({"action":"repondre","type":"action"})"},
        {"refuser", R"({"action":"refuser","type":"action"})"},
        {"Repondre", R"({"action":"ouvrir","type":"action"})"},
        {"", R"({"action":"ouvrir","type":"action"})"},
    };
    for (const auto& c : cas) {
        bureau.fenetre.scripts.clear();
        // The explicit port 443 is the default for https, so this address has the same origin as
        // the configured instance and the page may receive the signal.
        bureau.fenetre.adresse = "https://portail.exemple.fr:443/telephone/";
        app().afficher_notification_appel("A", "a", "R", "X");
        bureau.notifications.activation_appel(bureau.notifications.affichees.back().id, c.argument);
        ASSERT_EQ(bureau.fenetre.scripts.size(), 1u) << c.argument;
        EXPECT_EQ(bureau.fenetre.scripts[0],
                  "window.dispatchEvent(new CustomEvent('coque-bureau', { detail: " + c.detail +
                      " }))");
        // Acting on the notification clears the stored identifier, whatever the argument was.
        EXPECT_FALSE(app().etat().notification_appel.lire());
    }
    EXPECT_NE(bureau.journal().find("notification : repondre\n"), std::string::npos);
    EXPECT_NE(bureau.journal().find("notification : ouvrir\n"), std::string::npos);
}

TEST_F(FenetreTest, SignalSeulementSurLaPageDeLInstance) {
    demarrer(R"({"instance": "https://portail.exemple.fr"})");
    // Each address fails the origin test in its own way: a local scheme, another host, and the
    // right host on port 8443 instead of 443.
    for (const char* page : {"coque://local/index.html", "https://sso.exemple.com/login",
                             "https://portail.exemple.fr:8443/telephone/"}) {
        bureau.fenetre.adresse = page;
        app().signaler_softphone(logique::Composer{});
        EXPECT_TRUE(bureau.fenetre.scripts.empty()) << page;
    }
    bureau.fenetre.adresse = "https://portail.exemple.fr/telephone/";
    // The fake records the script and then reports an error, so one script is counted and the
    // failure ends up in the journal.
    bureau.fenetre.erreur_script = "ReferenceError";
    app().signaler_softphone(logique::Composer{});
    EXPECT_EQ(bureau.fenetre.scripts.size(), 1u);
    EXPECT_NE(bureau.journal().find("signal au softphone impossible : ReferenceError\n"),
              std::string::npos);
}

constexpr const char* instance_fr = "https://portail.exemple.fr";

TEST_F(FenetreTest, NavigationAgitSurLesDecisions) {
    demarrer(R"({"instance": "https://portail.exemple.fr"})");
    // The user clicks a link to the address on the instance's page, and the page follows it.
    const auto suivre = [&](const std::string& adresse) {
        bureau.pont.cliquer(instance_fr, adresse);
        bureau.horloge.avancer_ms(2000); // hand-offs one every two seconds
        return bureau.fenetre.gestionnaires.navigation({adresse});
    };
    EXPECT_TRUE(suivre("https://portail.exemple.fr/autre/page"));
    EXPECT_FALSE(suivre("https://ailleurs.exemple.com/"));
    EXPECT_FALSE(suivre("mailto:contact@exemple.fr"));
    EXPECT_FALSE(suivre("mailto:contact@exemple.fr?attach=/etc/passwd&subject=Bonjour"));
    EXPECT_EQ(
        bureau.ouvreur.ouvertes,
        (std::vector<std::string>{"https://ailleurs.exemple.com/", "mailto:contact@exemple.fr",
                                  "mailto:contact@exemple.fr?subject=Bonjour"}));
    EXPECT_FALSE(suivre("javascript:alert(1)"));
    // Refusals are merged a minute long: the next one is logged a minute later.
    bureau.horloge.regler(1765843200 + 60);
    EXPECT_FALSE(suivre("tel:pas-de-numero"));
    EXPECT_NE(bureau.journal().find("navigation refusée (javascript)\n"), std::string::npos);
    EXPECT_NE(bureau.journal().find("navigation refusée (tel)\n"), std::string::npos);

    EXPECT_FALSE(suivre("tel:+33 1 23 45 67 89"));
    EXPECT_EQ(app().etat().numero_en_attente.lire(), "+33123456789");
    EXPECT_EQ(bureau.journal().find("33123456789"), std::string::npos);
    EXPECT_TRUE(bureau.confirmation.questions.empty());

    bureau.ouvreur.erreur = "xdg-open absent";
    EXPECT_FALSE(suivre("https://ailleurs.exemple.com/"));
    EXPECT_NE(bureau.journal().find("ouverture dans le navigateur impossible : xdg-open absent\n"),
              std::string::npos);

    // A new window for the instance itself goes to the browser too.
    bureau.ouvreur.erreur.reset();
    bureau.horloge.avancer_ms(2000);
    bureau.pont.cliquer(instance_fr, "https://portail.exemple.fr/aide");
    bureau.fenetre.gestionnaires.nouvelle_fenetre("https://portail.exemple.fr/aide");
    EXPECT_EQ(bureau.ouvreur.ouvertes.back(), "https://portail.exemple.fr/aide");

    // A call link asked as a new window dials only from the instance's own page.
    for (const char* page : {"https://sso.exemple.com/login", "coque://local/index.html"}) {
        bureau.fenetre.adresse = page;
        bureau.pont.cliquer(instance_fr, "tel:0612345678");
        bureau.fenetre.gestionnaires.nouvelle_fenetre("tel:0612345678");
        EXPECT_EQ(app().etat().numero_en_attente.lire(), "+33123456789") << page;
    }
    bureau.fenetre.adresse = "https://portail.exemple.fr/telephone/";
    bureau.pont.cliquer(instance_fr, "tel:0612345678");
    bureau.fenetre.gestionnaires.nouvelle_fenetre("tel:0612345678");
    EXPECT_EQ(app().etat().numero_en_attente.lire(), "0612345678");
}

// What reaches the core without a click, or from elsewhere than the instance's page, dials
// nothing, stores no number and opens nothing: one log line each.
TEST_F(FenetreTest, SansClicNiDepuisAilleursRienNeComposeNiNeSort) {
    demarrer(R"({"instance": "https://portail.exemple.fr"})");
    const struct {
        const char* page;
        const char* clic; // origin of the reported click, or none
        coque::DemandeNavigation demande;
        const char* ligne;
    } cas[] = {
        {"https://portail.exemple.fr/",
         nullptr,
         {"tel:*21*0899"},
         "lien d'appel refusé : sans clic"},
        {"https://portail.exemple.fr/",
         nullptr,
         {"tel:*21*0899", false},
         "lien d'appel refusé : sans clic"},
        {"https://portail.exemple.fr/",
         instance_fr,
         {"tel:*21*0899", true, true},
         "lien d'appel refusé : sans clic"},
        {"https://sso.exemple.com/",
         "https://sso.exemple.com",
         {"tel:*21*0899"},
         "lien d'appel refusé : page hors de l'instance"},
        {"coque://local/index.html",
         "coque://local",
         {"tel:*21*0899"},
         "lien d'appel refusé : page hors de l'instance"},
        {"https://portail.exemple.fr/",
         nullptr,
         {"https://ailleurs.exemple.com/"},
         "ouverture dans le navigateur refusée : sans clic"},
        {"https://portail.exemple.fr/",
         nullptr,
         {"mailto:a@exemple.fr"},
         "ouverture dans le navigateur refusée : sans clic"},
        {"https://sso.exemple.com/",
         "https://sso.exemple.com",
         {"mailto:a@exemple.fr"},
         "ouverture dans le navigateur refusée : page hors de l'instance"},
    };
    std::int64_t maintenant = 1765843200;
    for (const auto& c : cas) {
        // Repeated refusals of a kind are merged for a while: each case an hour after the last.
        maintenant += 3600;
        bureau.horloge.regler(maintenant);
        bureau.fenetre.adresse = c.page;
        if (c.clic) {
            bureau.pont.cliquer(c.clic, c.demande.adresse);
        }
        const auto avant = bureau.journal().size();
        EXPECT_FALSE(bureau.fenetre.gestionnaires.navigation(c.demande)) << c.ligne;
        const auto lignes = bureau.journal().substr(avant);
        EXPECT_NE(lignes.find(std::string(c.ligne) + "\n"), std::string::npos)
            << c.page << " " << c.demande.adresse;
        EXPECT_EQ(std::ranges::count(lignes, '\n'), 1) << c.ligne;
    }
    EXPECT_FALSE(app().etat().numero_en_attente.lire());
    EXPECT_TRUE(bureau.ouvreur.ouvertes.empty());
    EXPECT_TRUE(bureau.confirmation.questions.empty());
    EXPECT_EQ(bureau.journal().find("0899"), std::string::npos);
}

// A frame of another site that the user clicks asks first, in the program's own question; the
// number waits only after "Appeler", and only if the instance's page is still shown.
TEST_F(FenetreTest, UnLienDAppelDUnCadreDemandeAvantDeComposer) {
    demarrer(R"({"instance": "https://portail.exemple.fr"})");
    const auto cadre = [&](const std::string& adresse, bool cadre_principal) {
        bureau.pont.cliquer("https://chat.exemple.org", adresse, false);
        EXPECT_FALSE(bureau.fenetre.gestionnaires.navigation({adresse, cadre_principal}));
    };
    cadre("tel:*21*0899%23", false);
    ASSERT_EQ(bureau.confirmation.questions.size(), 1u);
    EXPECT_EQ(bureau.confirmation.questions[0].numero, "*21*0899#");
    EXPECT_EQ(bureau.confirmation.questions[0].appeler, "Appeler");
    EXPECT_EQ(bureau.confirmation.questions[0].annuler, "Annuler");
    EXPECT_FALSE(app().etat().numero_en_attente.lire());
    // One question at a time.
    cadre("tel:0612345678", true);
    EXPECT_EQ(bureau.confirmation.questions.size(), 1u);
    EXPECT_NE(bureau.journal().find("lien d'appel refusé : question déjà posée\n"),
              std::string::npos);
    bureau.confirmation.repondre(false);
    EXPECT_FALSE(app().etat().numero_en_attente.lire());
    EXPECT_NE(bureau.journal().find("lien d'appel annulé\n"), std::string::npos);

    // A target=_top link of the frame (the top document navigates) asks the same.
    cadre("tel:0612345678", true);
    bureau.confirmation.repondre(true);
    EXPECT_EQ(app().etat().numero_en_attente.lire(), "0612345678");
    EXPECT_NE(bureau.journal().find("lien d'appel reçu\n"), std::string::npos);

    // Left for another site while the question was on screen: nothing waits.
    app().etat().numero_en_attente.ecrire(std::nullopt);
    bureau.pont.cliquer("https://chat.exemple.org", "tel:0612345678", false);
    bureau.fenetre.gestionnaires.nouvelle_fenetre("tel:0612345678");
    bureau.fenetre.adresse = "https://sso.exemple.com/";
    bureau.confirmation.repondre(true);
    EXPECT_FALSE(app().etat().numero_en_attente.lire());

    // A frame of the instance's own origin is still a frame: it asks too.
    bureau.fenetre.adresse = "https://portail.exemple.fr/";
    bureau.pont.cliquer(instance_fr, "tel:0612345678", false);
    EXPECT_FALSE(bureau.fenetre.gestionnaires.navigation({"tel:0612345678", false}));
    ASSERT_EQ(bureau.confirmation.questions.size(), 1u);
    bureau.confirmation.repondre(false);

    // In English, the question's buttons are in English.
    bureau.fenetre.adresse = "https://portail.exemple.fr/";
    app().appliquer_langue_compte("en");
    cadre("tel:0612345678", false);
    ASSERT_EQ(bureau.confirmation.questions.size(), 1u);
    EXPECT_EQ(bureau.confirmation.questions[0].appeler, "Call");
    EXPECT_EQ(bureau.confirmation.questions[0].annuler, "Cancel");
    EXPECT_EQ(bureau.journal().find("0612345678"), std::string::npos);
}

// Clicked or not, no more than one address every two seconds reaches the desktop.
TEST_F(FenetreTest, UneSortieToutesLesDeuxSecondes) {
    demarrer(R"({"instance": "https://portail.exemple.fr"})");
    for (int i = 0; i < 5; ++i) {
        const auto adresse = "https://ailleurs.exemple.com/" + std::to_string(i);
        bureau.pont.cliquer(instance_fr, adresse);
        bureau.fenetre.gestionnaires.nouvelle_fenetre(adresse);
        bureau.horloge.avancer_ms(500);
    }
    EXPECT_EQ(bureau.ouvreur.ouvertes,
              (std::vector<std::string>{"https://ailleurs.exemple.com/0",
                                        "https://ailleurs.exemple.com/4"}));
    EXPECT_NE(bureau.journal().find("ouverture dans le navigateur refusée : trop rapprochée\n"),
              std::string::npos);
}

// A request needs both the instance's origin and a known kind, "micro" or "camera". A final slash
// makes no difference, but another host or plain http is refused.
TEST_F(FenetreTest, PermissionsSeulementPourLInstance) {
    demarrer(R"({"instance": "https://portail.exemple.fr"})");
    auto& permission = bureau.fenetre.gestionnaires.permission;
    EXPECT_TRUE(permission("https://portail.exemple.fr/", "micro"));
    EXPECT_TRUE(permission("https://portail.exemple.fr", "camera"));
    EXPECT_FALSE(permission("https://portail.exemple.fr/", "autre"));
    EXPECT_FALSE(permission("https://autre.exemple.fr/", "micro"));
    EXPECT_FALSE(permission("http://portail.exemple.fr/", "micro"));
}

TEST_F(FenetreTest, MenuDeLIcone) {
    demarrer();
    bureau.fenetre.visible = false;
    bureau.zone.gestionnaires.menu("ouvrir");
    EXPECT_TRUE(bureau.fenetre.visible);
    bureau.zone.gestionnaires.menu("portail");
    EXPECT_EQ(bureau.fenetre.adresse, "coque://local/index.html");
    // The same entry switches launch at sign-in on, then off, so its effect depends on the current
    // registration.
    bureau.zone.gestionnaires.menu("demarrage");
    EXPECT_TRUE(bureau.demarrage.inscrit);
    bureau.zone.gestionnaires.menu("demarrage");
    EXPECT_FALSE(bureau.demarrage.inscrit);
    // This entry must not end the program; the exit code appears after "quitter".
    bureau.zone.gestionnaires.menu("statut");
    EXPECT_FALSE(bureau.processus.code_sortie);
    bureau.zone.gestionnaires.menu("quitter");
    EXPECT_EQ(bureau.processus.code_sortie, 0);
    EXPECT_TRUE(bureau.journal().ends_with(" quitter\n"));
}

} // namespace

namespace {

TEST(ContenuWeb, UnePageArreteeEstRechargeeEtJournalisee) {
    essais::Bureau bureau;
    ASSERT_TRUE(bureau.creer().preparer(false, {"telephone-bureau"}));
    bureau.attendre();                    // the brand refresh
    bureau.executeur.oublier_differees(); // the update schedule
    bureau.fenetre.gestionnaires.contenu_arrete("plantage, code 11");
    // With the update schedule forgotten, the reload is the one timer left, so the whole list can
    // be compared.
    EXPECT_EQ(bureau.executeur.delais(),
              std::vector<std::chrono::milliseconds>{std::chrono::seconds(1)});
    ASSERT_TRUE(bureau.executeur.executer_un());
    EXPECT_EQ(bureau.fenetre.demandes.back(), "recharger");
    EXPECT_TRUE(
        bureau.journal().ends_with("page web arrêtée (plantage, code 11) : rechargement\n"));

    // Crashing again at once: the wait doubles, one line per step.
    bureau.fenetre.gestionnaires.contenu_arrete("plantage, code 11");
    // The second report comes before the pending reload has run and still doubles the wait: 1 s
    // for the first stop, then 2 s, then 4 s.
    bureau.fenetre.gestionnaires.contenu_arrete("plantage, code 11");
    EXPECT_EQ(bureau.executeur.delais().back(), std::chrono::milliseconds(4000));
    // Matching the end of the journal over two lines shows that nothing was written between them;
    // the number is the fake clock's fixed time.
    EXPECT_TRUE(bureau.journal().ends_with(
        "page web arrêtée (plantage, code 11) : rechargement dans 2 s\n"
        "1765843200 page web arrêtée (plantage, code 11) : rechargement dans 4 s\n"));
}

} // namespace
