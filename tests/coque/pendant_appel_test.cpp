// During a call: the media players paused and resumed, the options that answer or refuse the
// call that rings, the missed-call badge on the launcher, the memory given back after it.
#include "faux.h"
#include "logique/cadence.h"

#include <gtest/gtest.h>

namespace {

using coque::EtatLecture;
using essais::Bureau;

// The same origin as in the settings file written by SetUp. The bridge is called in its name, so
// the two must stay equal.
constexpr const char* instance = "https://portail.exemple.fr";
// Differs from en_appel in that one flag alone, so going from one to the other is purely the start
// or the end of a call.
constexpr const char* libre = R"({"ligne":"pret","manques":0,"en_appel":false})";
constexpr const char* en_appel = R"({"ligne":"pret","manques":0,"en_appel":true})";
constexpr const char* appel_entrant =
    R"({"titre":"Appel","corps":"Marie","repondre":"Répondre","refuser":"Refuser"})";

class PendantAppelTest : public ::testing::Test {
protected:
    Bureau bureau;
    void SetUp() override {
        // Written before preparer() so that the application starts with its instance known and the
        // bridge accepts the page's commands without a set-up.
        essais::ecrire_fichier(bureau.fichier_reglages(),
                               R"({"instance": "https://portail.exemple.fr"})");
        ASSERT_TRUE(bureau.creer().preparer(true, {"telephone-bureau", "--minimise"}));
    }
    // Sends a command as the portal's page would and expects it to succeed; the command's name is
    // printed on failure, as many tests send several in a row.
    void appeler(const std::string& commande, const std::string& arguments = "") {
        EXPECT_TRUE(bureau.pont.appeler(instance, commande, arguments).succes) << commande;
    }
    coque::Application& app() { return *bureau.application; }
};

TEST_F(PendantAppelTest, LesLecteursQuiJouaientReprennentSeuls) {
    using L = coque::Lecteur;
    // Each row gives the players when the call starts, what happens to them during it, and the
    // names expected to be paused, then resumed. A player is resumed if it was paused by the call
    // and is still paused at its end: in "arrêté pendant l'appel", a and b are paused, a is then
    // stopped, and b alone plays again.
    const struct Cas {
        const char* nom;
        std::vector<L> au_decroche;
        std::function<void(essais::FauxLecteurs&)> pendant;
        std::vector<std::string> pauses, reprises;
    } cas[] = {
        {"un lecteur joue", {{"a", EtatLecture::lecture}}, nullptr, {"a"}, {"a"}},
        {"déjà en pause, arrêté, muet",
         {{"a", EtatLecture::pause}, {"b", EtatLecture::arret}, {"c", EtatLecture::inconnu}},
         nullptr,
         {},
         {}},
        {"deux jouent, un non",
         {{"a", EtatLecture::lecture}, {"b", EtatLecture::pause}, {"c", EtatLecture::lecture}},
         nullptr,
         {"a", "c"},
         {"a", "c"}},
        {"relancé par l'utilisateur pendant l'appel",
         {{"a", EtatLecture::lecture}},
         [](essais::FauxLecteurs& l) { l.changer("a", EtatLecture::pause, EtatLecture::lecture); },
         {"a"},
         {}},
        {"arrêté pendant l'appel",
         {{"a", EtatLecture::lecture}, {"b", EtatLecture::lecture}},
         [](essais::FauxLecteurs& l) { l.changer("a", EtatLecture::pause, EtatLecture::arret); },
         {"a", "b"},
         {"b"}},
        {"fermé pendant l'appel",
         {{"a", EtatLecture::lecture}},
         [](essais::FauxLecteurs& l) { l.lecteurs.clear(); },
         {"a"},
         {}},
        {"lancé pendant l'appel",
         {{"a", EtatLecture::pause}},
         [](essais::FauxLecteurs& l) {
             // Neither newcomer is touched: b started playing after the pause at the call's start,
             // and c was paused by someone else.
             l.lecteurs.push_back({"b", EtatLecture::lecture});
             l.lecteurs.push_back({"c", EtatLecture::pause});
         },
         {},
         {}},
    };
    // The rows share one application. Each ends with the line free, so the next en_appel is again
    // the start of a call.
    for (const auto& c : cas) {
        auto& lecteurs = bureau.lecteurs;
        lecteurs.lecteurs = c.au_decroche;
        lecteurs.pauses.clear();
        lecteurs.reprises.clear();
        appeler("bureau_etat", en_appel);
        EXPECT_EQ(lecteurs.pauses, c.pauses) << c.nom;
        if (c.pendant) {
            c.pendant(lecteurs);
        }
        appeler("bureau_etat", en_appel); // unchanged: nothing more
        appeler("bureau_etat", libre);
        EXPECT_EQ(lecteurs.pauses, c.pauses) << c.nom;
        EXPECT_EQ(lecteurs.reprises, c.reprises) << c.nom;
    }
    // These counts come from the rows above: a and c paused together give 2, a lone player resumed
    // gives 1.
    EXPECT_NE(bureau.journal().find("appel : lecteurs mis en pause : 2\n"), std::string::npos);
    EXPECT_NE(bureau.journal().find("fin d'appel : lecteurs repris : 1\n"), std::string::npos);
}

TEST_F(PendantAppelTest, ReponsesTardivesDesLecteurs) {
    auto& lecteurs = bureau.lecteurs;
    lecteurs.lecteurs = {{"a", EtatLecture::lecture}};
    // Requests for the list of players now wait until repondre() is called, which answers one of
    // them, the oldest first. This lets the test put the end of a call before the answer to its
    // start.
    lecteurs.retenir = true;

    // The call ends before the players answer: nothing is paused, nothing resumed.
    appeler("bureau_etat", en_appel);
    appeler("bureau_etat", libre);
    lecteurs.repondre();
    EXPECT_TRUE(lecteurs.pauses.empty());
    EXPECT_EQ(lecteurs.retenues(), 0u); // nothing of ours to resume: no second list

    // A second call is answered before the players answer the end of the first: they stay
    // paused through the second, and play again at its end.
    appeler("bureau_etat", en_appel);
    lecteurs.repondre();
    EXPECT_EQ(lecteurs.pauses, std::vector<std::string>{"a"});
    appeler("bureau_etat", libre);
    appeler("bureau_etat", en_appel);
    lecteurs.repondre(); // the first call's end
    lecteurs.repondre(); // the second call's answer: "a" is paused, not playing
    // The answer to the first call's end arrives while the second call is on, so it must resume
    // nothing.
    EXPECT_TRUE(lecteurs.reprises.empty());
    appeler("bureau_etat", libre);
    lecteurs.repondre();
    EXPECT_EQ(lecteurs.reprises, std::vector<std::string>{"a"});
    // Still a single pause over two calls: the second found "a" already paused, yet it remained
    // ours to resume.
    EXPECT_EQ(lecteurs.pauses, std::vector<std::string>{"a"});
}

TEST_F(PendantAppelTest, RepondreEtRefuserDepuisLaLigneDeCommande) {
    // Builds the exact script expected in the page. It is compared as text, so the spacing and the
    // order of the JSON keys count.
    const auto signal = [](const char* action) {
        return std::string("window.dispatchEvent(new CustomEvent('coque-bureau', { detail: "
                           "{\"action\":\"") +
               action + "\",\"type\":\"action\"} }))";
    };
    // What decides is whether a call rings when the option arrives, and the order of the commands
    // matters. en_appel after the incoming call means it was picked up, so nothing rings; en_appel
    // before it means a second call is waiting, and that one can be refused.
    const struct Cas {
        const char* nom;
        // Bridge commands; "arret": the page's process ends.
        std::vector<std::pair<std::string, std::string>> avant;
        bool bouton_repondre; // then the notification's
        const char* option;
        const char* action; // the signal sent, or none
    } cas[] = {
        {"rien ne sonne", {}, false, "--repondre", nullptr},
        {"un appel sonne",
         {{"bureau_appel_entrant", appel_entrant}},
         false,
         "--repondre",
         "repondre"},
        {"refusé", {{"bureau_appel_entrant", appel_entrant}}, false, "--refuser", "refuser"},
        {"fin de l'appel",
         {{"bureau_appel_entrant", appel_entrant}, {"bureau_fin_appel", ""}},
         false,
         "--refuser",
         nullptr},
        {"décroché dans la page",
         {{"bureau_appel_entrant", appel_entrant}, {"bureau_etat", en_appel}},
         false,
         "--repondre",
         nullptr},
        {"signal d'attente pendant un appel",
         {{"bureau_etat", en_appel}, {"bureau_appel_entrant", appel_entrant}},
         false,
         "--refuser",
         "refuser"},
        {"déjà répondu par la notification",
         {{"bureau_appel_entrant", appel_entrant}},
         true,
         "--refuser",
         nullptr},
        {"la page s'est arrêtée",
         {{"bureau_appel_entrant", appel_entrant}, {"arret", ""}},
         false,
         "--repondre",
         nullptr},
    };
    for (const auto& c : cas) {
        // Each case's call comes as if the page had been quiet for a while: at a fresh pace of
        // call notifications, so that its notification shows at once.
        app().etat().cadence_appels.ecrire(logique::Cadence{logique::cadence_appels});
        // Undoes what the previous row left behind, such as a call in progress or one still
        // ringing.
        appeler("bureau_etat", libre);
        appeler("bureau_fin_appel");
        bureau.fenetre.visible = bureau.fenetre.focus = false; // the user is elsewhere
        for (const auto& [commande, arguments] : c.avant) {
            if (commande == "arret") {
                // Not a bridge command: the window's own handler is called, as when the page's
                // process dies.
                bureau.fenetre.gestionnaires.contenu_arrete("plantage, code 11");
            } else {
                appeler(commande, arguments);
            }
        }
        if (c.bouton_repondre) {
            // Takes the latest notification shown, which must exist; that is why the pace of
            // notifications is renewed for each row.
            bureau.notifications.activation_appel(bureau.notifications.affichees.back().id,
                                                  "repondre");
        }
        // Cleared after the preparation, because answering from the notification can itself send a
        // script and bring up the window. What is found below then comes from the option alone.
        bureau.fenetre.scripts.clear();
        bureau.fenetre.demandes.clear();
        bureau.fenetre.visible = bureau.fenetre.focus = false;
        // The list keeps growing from row to row, so what is checked is that one more notification
        // was hidden, not a total.
        const auto masquees = bureau.notifications.masquees.size();
        // Stands for a second launch of the program, whose arguments are handed to the copy
        // already running.
        app().seconde_copie({"telephone-bureau", c.option});
        if (!c.action) {
            // With nothing ringing, no signal reaches the page and nothing is asked of the window.
            EXPECT_TRUE(bureau.fenetre.scripts.empty()) << c.nom;
            EXPECT_TRUE(bureau.fenetre.demandes.empty()) << c.nom;
            continue;
        }
        EXPECT_EQ(bureau.fenetre.scripts, std::vector{signal(c.action)}) << c.nom;
        EXPECT_TRUE(bureau.fenetre.visible) << c.nom;
        EXPECT_EQ(bureau.notifications.masquees.size(), masquees + 1) << c.nom;
        EXPECT_FALSE(app().etat().notification_appel.lire()) << c.nom;
        // Once acted on, the call rings no more.
        bureau.fenetre.scripts.clear();
        // The same option given twice must not act twice: the first has used up the ringing call.
        app().seconde_copie({"telephone-bureau", c.option});
        EXPECT_TRUE(bureau.fenetre.scripts.empty()) << c.nom;
    }
    const auto journal = bureau.journal();
    EXPECT_NE(journal.find("commande : repondre : aucun appel ne sonne\n"), std::string::npos);
    EXPECT_NE(journal.find("commande : refuser : aucun appel ne sonne\n"), std::string::npos);
    // The line break right after the action matters: without it, the search would also match the
    // "aucun appel ne sonne" lines.
    EXPECT_NE(journal.find("commande : repondre\n"), std::string::npos);
    EXPECT_NE(journal.find("commande : refuser\n"), std::string::npos);
}

TEST_F(PendantAppelTest, BadgeDesAppelsManques) {
    using P = essais::FauxBadge::Publication;
    // At start-up: hidden, taking away a badge an earlier copy may have left.
    EXPECT_EQ(bureau.badge.publications(), (std::vector<P>{P{0, false}}));
    // A publication is expected when the count changes, not at each state: going from "pret" to
    // "refuse" with 2 missed calls adds nothing, and neither does a second 0. A call in progress
    // does not hold back the change to 3. Each row starts from the count left by the one before,
    // so their order matters.
    const struct {
        const char* etat;
        std::vector<P> ajoutees;
    } cas[] = {
        {R"({"ligne":"pret","manques":2,"en_appel":false})", {{2, true}}},
        {R"({"ligne":"refuse","manques":2,"en_appel":false})", {}},
        {R"({"ligne":"pret","manques":3,"en_appel":true})", {{3, true}}},
        {R"({"ligne":"pret","manques":0,"en_appel":false})", {{0, false}}},
        {R"({"ligne":"pret","manques":0,"en_appel":false})", {}},
    };
    for (const auto& c : cas) {
        const auto avant = bureau.badge.publications();
        appeler("bureau_etat", c.etat);
        // The whole history is compared, earlier publications included, so an extra one fails as
        // surely as an absent one.
        auto attendues = avant;
        attendues.insert(attendues.end(), c.ajoutees.begin(), c.ajoutees.end());
        EXPECT_EQ(bureau.badge.publications(), attendues) << c.etat;
    }
}

TEST_F(PendantAppelTest, LaMemoireEstRendueAuxMomentsCalmes) {
    // A phone answers hundreds of calls a day: what each one used must not stay with it. The
    // quiet moments are the first page loaded, the end of a call, of its ringing, and the window
    // gone to the tray.
    bureau.zone.gestionnaires.affichage(true);
    // The rows form one continuous story and cannot be reordered. The second page gives nothing
    // because the first load has already happened, and "l'appel se termine" counts because the two
    // rows before it were in a call.
    const struct {
        const char* moment;
        std::function<void()> faire;
        // How many times memory is given back during this step, not since the start.
        int rendue;
    } cas[] = {
        {"la première page est chargée",
         [&] { bureau.fenetre.gestionnaires.chargement_reussi(instance); }, 1},
        {"une autre page", [&] { bureau.fenetre.gestionnaires.chargement_reussi(instance); }, 0},
        {"l'appel sonne", [&] { appeler("bureau_appel_entrant", appel_entrant); }, 0},
        {"l'appel commence", [&] { appeler("bureau_etat", en_appel); }, 0},
        {"toujours en appel", [&] { appeler("bureau_etat", en_appel); }, 0},
        {"l'appel se termine", [&] { appeler("bureau_etat", libre); }, 1},
        {"la ligne change hors appel",
         [&] { appeler("bureau_etat", R"({"ligne":"occupe","manques":1,"en_appel":false})"); }, 0},
        {"la sonnerie s'arrête", [&] { appeler("bureau_fin_appel"); }, 1},
        {"la fenêtre va dans la zone",
         [&] {
             // Shown first, so that the close request really takes a visible window away.
             bureau.fenetre.visible = true;
             bureau.fenetre.gestionnaires.fermeture_demandee();
         },
         1},
    };
    for (const auto& c : cas) {
        // The counter is cumulative, so each step is judged by its increase.
        const int avant = bureau.processus.memoire_rendue;
        c.faire();
        EXPECT_EQ(bureau.processus.memoire_rendue - avant, c.rendue) << c.moment;
    }
}

} // namespace
