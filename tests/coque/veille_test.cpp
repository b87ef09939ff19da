// The desktop kept awake exactly while the page reports a call ringing or in progress, released
// on every way a call can end; and the page loaded again after the system slept, never in a call.
#include "faux.h"

#include <gtest/gtest.h>

namespace {

using essais::Bureau;

constexpr auto instance = "https://portail.exemple.fr";
constexpr auto softphone = "https://portail.exemple.fr/telephone/";

enum class Evenement {
    entrant,    // bureau_appel_entrant
    fin,        // bureau_fin_appel
    en_appel,   // bureau_etat with en_appel true
    hors_appel, // bureau_etat with en_appel false
    chargement, // the window begins a load (reload, navigation)
    arret,      // the page's content process crashed
    bus_perdu,  // the session bus dropped the program
    quitter,
    reveil, // the system woke up
};

// The phone started on the softphone page, in the given language.
struct Scene {
    Bureau bureau;
    explicit Scene(std::vector<std::string> langues = {"fr-FR"}) {
        bureau.langues.langues = std::move(langues);
        essais::ecrire_fichier(bureau.fichier_reglages(),
                               R"({"instance": "https://portail.exemple.fr"})");
        EXPECT_TRUE(bureau.creer().preparer(false, {"telephone-bureau"}));
        bureau.attendre();                    // the brand refresh
        bureau.executeur.oublier_differees(); // the update schedule
        bureau.fenetre.demandes.clear();
    }
    void vivre(Evenement e) {
        auto& app = *bureau.application;
        const auto etat = [&](bool appel) {
            const auto arguments = std::string(R"({"ligne":"pret","manques":0,"en_appel":)") +
                                   (appel ? "true}" : "false}");
            EXPECT_TRUE(bureau.pont.appeler(instance, "bureau_etat", arguments).succes);
        };
        switch (e) {
        case Evenement::entrant:
            EXPECT_TRUE(bureau.pont
                            .appeler(instance, "bureau_appel_entrant",
                                     R"({"titre":"Appel","corps":"06","repondre":"Répondre",)"
                                     R"("refuser":"Refuser"})")
                            .succes);
            break;
        case Evenement::fin:
            EXPECT_TRUE(bureau.pont.appeler(instance, "bureau_fin_appel").succes);
            break;
        case Evenement::en_appel:
            etat(true);
            break;
        case Evenement::hors_appel:
            etat(false);
            break;
        case Evenement::chargement:
            bureau.fenetre.gestionnaires.chargement_commence(softphone);
            break;
        case Evenement::arret:
            bureau.fenetre.gestionnaires.contenu_arrete("plantage");
            break;
        case Evenement::bus_perdu:
            app.bus_session_perdu();
            break;
        case Evenement::quitter:
            app.quitter();
            break;
        case Evenement::reveil:
            ASSERT_TRUE(bureau.veille.reveil);
            bureau.veille.reveil();
            break;
        }
        bureau.attendre();
    }
    std::size_t lignes(const std::string& texte) const {
        const auto journal = bureau.journal();
        std::size_t n = 0;
        for (auto i = journal.find(" " + texte + "\n"); i != std::string::npos;
             i = journal.find(" " + texte + "\n", i + 1)) {
            ++n;
        }
        return n;
    }
};

struct Etape {
    Evenement evenement;
    bool tenue; // the desktop is kept awake after it
};
struct CasAppel {
    const char* nom;
    std::vector<Etape> etapes;
    std::size_t prises; // how many times it was taken (each released once)
};

TEST(Veille, TenueExactementPendantLAppelEtRendueATouteFin) {
    using enum Evenement;
    const std::vector<CasAppel> cas{
        {"sonnerie sans réponse", {{entrant, true}, {fin, false}}, 1},
        {"appel répondu puis raccroché",
         {{entrant, true},
          {en_appel, true},
          {fin, true},
          {en_appel, true},
          {hors_appel, false},
          {fin, false}},
         1},
        {"appel sortant", {{en_appel, true}, {en_appel, true}, {hors_appel, false}}, 1},
        {"fin de sonnerie en appel", {{en_appel, true}, {fin, true}, {hors_appel, false}}, 1},
        {"page rechargée pendant la sonnerie",
         {{entrant, true}, {chargement, false}, {fin, false}},
         1},
        {"page rechargée en appel",
         {{en_appel, true}, {chargement, false}, {en_appel, true}, {hors_appel, false}},
         2},
        {"page plantée en appel", {{en_appel, true}, {arret, false}, {hors_appel, false}}, 1},
        {"quitter en appel", {{entrant, true}, {en_appel, true}, {quitter, false}}, 1},
        {"bus perdu en appel : plus rien avant la relance",
         {{en_appel, true}, {bus_perdu, false}, {entrant, false}, {en_appel, false}},
         1},
        {"rien à rendre", {{hors_appel, false}, {fin, false}, {chargement, false}}, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Scene scene;
        auto& bureau = scene.bureau;
        std::size_t i = 0;
        for (const auto& etape : c.etapes) {
            SCOPED_TRACE("étape " + std::to_string(i++));
            scene.vivre(etape.evenement);
            EXPECT_EQ(bureau.veille.tenue.has_value(), etape.tenue);
        }
        EXPECT_EQ(scene.lignes("mise en veille empêchée : appel en cours"), c.prises);
        EXPECT_EQ(scene.lignes("mise en veille de nouveau permise"), c.prises);
    }
}

using Tenue = std::pair<std::string, std::string>;

TEST(Veille, LeBureauVoitLeNomDuProduitEtLaRaisonDansLaLangueDuProgramme) {
    Scene francais;
    francais.vivre(Evenement::entrant);
    EXPECT_EQ(francais.bureau.veille.tenue, Tenue("Téléphone", "Appel en cours"));
    Scene anglais({"en-US"});
    anglais.vivre(Evenement::en_appel);
    EXPECT_EQ(anglais.bureau.veille.tenue, Tenue("Phone", "Call in progress"));
}

struct CasReveil {
    const char* nom;
    std::vector<Evenement> avant;   // the call's state when the system wakes
    std::vector<Evenement> apres;   // what follows the wake
    std::size_t recharge_au_reveil; // reloads at the wake
    std::size_t recharge_ensuite;   // reloads by the end of `apres`
};

TEST(Veille, LeReveilRechargeLaPageHorsAppelEtAttendLaFinDeLAppel) {
    using enum Evenement;
    const std::vector<CasReveil> cas{
        {"au repos", {}, {}, 1, 1},
        {"après un appel", {entrant, en_appel, fin, hors_appel}, {}, 1, 1},
        {"en appel", {en_appel}, {en_appel, hors_appel, en_appel, hors_appel}, 0, 1},
        {"pendant la sonnerie", {entrant}, {fin}, 0, 1},
        {"sonnerie puis réponse", {entrant}, {en_appel, fin, hors_appel}, 0, 1},
        // The new document registers on its own: nothing more at the call's end.
        {"page rechargée entre-temps", {en_appel}, {chargement, hors_appel}, 0, 0},
        {"deux réveils pendant l'appel", {en_appel}, {reveil, hors_appel}, 0, 1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Scene scene;
        auto& bureau = scene.bureau;
        for (const auto e : c.avant) {
            scene.vivre(e);
        }
        const auto recharges = [&] {
            return static_cast<std::size_t>(
                std::ranges::count(bureau.fenetre.demandes, "recharger"));
        };
        scene.vivre(Evenement::reveil);
        EXPECT_EQ(recharges(), c.recharge_au_reveil);
        for (const auto e : c.apres) {
            scene.vivre(e);
        }
        EXPECT_EQ(recharges(), c.recharge_ensuite);
        EXPECT_EQ(scene.lignes("reprise après veille : rechargement"), c.recharge_ensuite);
    }
}

TEST(Veille, LeReveilSurLaPageHorsLigneEssaieLePortailSurLePremierEcranRien) {
    Scene scene;
    auto& bureau = scene.bureau;
    bureau.fenetre.gestionnaires.chargement_impossible(softphone);
    bureau.attendre(); // the offline page
    ASSERT_TRUE(bureau.fenetre.adresse.starts_with("coque://hors-ligne/"));
    bureau.fenetre.demandes.clear();
    scene.vivre(Evenement::reveil);
    EXPECT_EQ(bureau.fenetre.demandes,
              std::vector<std::string>{std::string("naviguer ") + softphone});

    (void)bureau.fenetre.naviguer("coque://local/index.html");
    bureau.fenetre.demandes.clear();
    scene.vivre(Evenement::reveil);
    EXPECT_TRUE(bureau.fenetre.demandes.empty());
    EXPECT_EQ(scene.lignes("reprise après veille : rechargement"), 1u);
}

} // namespace
