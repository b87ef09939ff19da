// The update schedule and passes, on an injected clock (the fake runtime's timers) and a fake
// network; packages are signed in the test by the real minisign tool with the build's test key.
#include "faux.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using essais::Bureau;

constexpr const char* adresse_manifeste = "https://maj.exemple.test/bureau/latest.json";
constexpr const char* adresse_paquet = "https://maj.exemple.test/paquets/telephone-0.2.0";

// The .minisig text of `contenu`, signed with the given secret key by the release script, for
// `version` and `plateforme`.
std::string signer(const std::filesystem::path& dossier, const std::string& contenu,
                   const std::string& cle_secrete, const std::string& version = "0.2.0",
                   const std::string& plateforme = "linux-x86_64") {
    const auto fichier = dossier / "paquet";
    essais::ecrire_fichier(fichier, contenu);
    const auto commande = std::string(SIGNER_PAQUET) + " '" + cle_secrete + "' '" +
                          fichier.string() + "' '" + version + "' '" + plateforme +
                          "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(commande.c_str()), 0) << commande;
    return essais::lire_fichier(fichier.string() + ".minisig");
}

// Signed by minisign alone: its default trusted comment names no version.
std::string signer_sans_version(const std::filesystem::path& dossier, const std::string& contenu) {
    const auto fichier = dossier / "paquet";
    essais::ecrire_fichier(fichier, contenu);
    const auto commande = "minisign -S -s '" + std::string(CLE_ESSAI_SECRETE) + "' -m '" +
                          fichier.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(commande.c_str()), 0) << commande;
    return essais::lire_fichier(fichier.string() + ".minisig");
}

std::string manifeste(const std::string& version, const std::string& signature) {
    nlohmann::json m = {
        {"version", version},
        {"platforms", {{"linux-x86_64", {{"url", adresse_paquet}, {"signature", signature}}}}}};
    return m.dump();
}

class MiseAJourTest : public ::testing::Test {
protected:
    Bureau bureau;
    const std::string paquet = "#!/bin/sh\necho nouvelle version\n";

    void SetUp() override {
        ASSERT_TRUE(bureau.creer().preparer(false, {"telephone-bureau"}));
        bureau.executeur.oublier_differees();
        bureau.http.retenir = false; // an address left out of the table fails
    }
    void annoncer(const std::string& version, const std::string& signature, int statut = 200) {
        bureau.http.reponses[adresse_manifeste] = {200, "application/json",
                                                   manifeste(version, signature)};
        bureau.http.reponses[adresse_paquet] = {statut, "application/octet-stream", paquet};
    }
    std::string signature_valide() {
        return signer(bureau.temporaire.chemin(), paquet, CLE_ESSAI_SECRETE);
    }
    std::string lignes_maj() const {
        std::string lignes;
        std::istringstream journal(bureau.journal());
        for (std::string ligne; std::getline(journal, ligne);) {
            if (ligne.find(" mise à jour") != std::string::npos) {
                lignes += ligne.substr(ligne.find(' ') + 1) + "\n";
            }
        }
        return lignes;
    }
};

TEST_F(MiseAJourTest, CalendrierSansNouvelleVersion) {
    annoncer("0.1.0", signature_valide());
    bureau.application->demarrer_mises_a_jour();
    EXPECT_EQ(bureau.executeur.delais(), std::vector<std::chrono::milliseconds>{30s});
    ASSERT_TRUE(bureau.executeur.executer_un());
    EXPECT_EQ(bureau.executeur.delais().back(), std::chrono::milliseconds(21600s));
    EXPECT_EQ(lignes_maj(), "");
    EXPECT_EQ(bureau.http.requetes().size(), 1u);
}

TEST_F(MiseAJourTest, ChaqueEchecUneLigneEtLaPasseSuivanteSixHeuresPlusTard) {
    const auto signature = signature_valide();
    const struct {
        std::function<void()> preparer;
        std::string ligne;
    } cas[] = {
        {[&] { bureau.http.reponses.clear(); },
         "mise à jour : Manifest request failed: no answer in the test table\n"},
        {[&] { annoncer("0.2.0", signature, 404); },
         "mise à jour 0.1.0 → 0.2.0 : téléchargement\n"
         "mise à jour : Download request failed with status: 404\n"},
        {[&] {
             annoncer("0.2.0", signer(bureau.temporaire.chemin(), paquet,
                                      (bureau.temporaire.chemin() / "autre.sec").string()));
         },
         "mise à jour 0.1.0 → 0.2.0 : téléchargement\n"
         "mise à jour : signature made with another key\n"},
    };
    ASSERT_EQ(
        std::system(("minisign -G -W -f -p '" +
                     (bureau.temporaire.chemin() / "autre.pub").string() + "' -s '" +
                     (bureau.temporaire.chemin() / "autre.sec").string() + "' >/dev/null 2>&1")
                        .c_str()),
        0);
    bureau.application->demarrer_mises_a_jour();
    for (const auto& c : cas) {
        c.preparer();
        const auto avant = lignes_maj();
        ASSERT_TRUE(bureau.executeur.executer_un());
        EXPECT_EQ(lignes_maj().substr(avant.size()), c.ligne);
        EXPECT_EQ(bureau.executeur.delais().back(), std::chrono::milliseconds(21600s));
        EXPECT_TRUE(bureau.installateur.installes.empty());
    }
    EXPECT_EQ(bureau.processus.relances, 0);
}

TEST_F(MiseAJourTest, LaSignatureDoitNommerUneVersionPlusRecentePourCettePlateforme) {
    const auto dossier = bureau.temporaire.chemin();
    const struct {
        std::string signature;
        std::string raison;
    } cas[] = {
        {signer_sans_version(dossier, paquet), "package signature names no version"},
        {signer(dossier, paquet, CLE_ESSAI_SECRETE, "0.0.9"),
         "package signed for version 0.0.9, not newer than 0.1.0"},
        {signer(dossier, paquet, CLE_ESSAI_SECRETE, "0.1.0"),
         "package signed for version 0.1.0, not newer than 0.1.0"},
        {signer(dossier, paquet, CLE_ESSAI_SECRETE, "0.3.0"),
         "package signed for version 0.3.0, not the announced 0.2.0"},
        {signer(dossier, paquet, CLE_ESSAI_SECRETE, "0.2.0", "windows-x86_64"),
         "package signed for platform windows-x86_64, not linux-x86_64"},
    };
    bureau.application->demarrer_mises_a_jour();
    for (const auto& c : cas) {
        annoncer("0.2.0", c.signature);
        const auto avant = lignes_maj();
        ASSERT_TRUE(bureau.executeur.executer_un());
        EXPECT_EQ(lignes_maj().substr(avant.size()),
                  "mise à jour 0.1.0 → 0.2.0 : téléchargement\nmise à jour : " + c.raison + "\n");
    }
    EXPECT_TRUE(bureau.installateur.installes.empty());
    EXPECT_EQ(bureau.processus.relances, 0);
}

TEST_F(MiseAJourTest, InstalleeSeulementApresLAppel) {
    annoncer("0.2.0", signature_valide());
    bureau.application->etat().telephone.ecrire({0, logique::StatutLigne::pret, true});
    bureau.application->demarrer_mises_a_jour();
    ASSERT_TRUE(bureau.executeur.executer_un()); // the pass: downloads, then waits
    EXPECT_EQ(lignes_maj(), "mise à jour 0.1.0 → 0.2.0 : téléchargement\n");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bureau.executeur.delais().back(), std::chrono::milliseconds(30s));
        ASSERT_TRUE(bureau.executeur.executer_un()); // still in the call
        EXPECT_TRUE(bureau.installateur.installes.empty());
    }
    bureau.application->etat().telephone.ecrire({0, logique::StatutLigne::pret, false});
    ASSERT_TRUE(bureau.executeur.executer_un());
    EXPECT_EQ(lignes_maj(), "mise à jour 0.1.0 → 0.2.0 : téléchargement\n"
                            "mise à jour 0.2.0 : installation\n");
    ASSERT_EQ(bureau.installateur.installes.size(), 1u);
    const auto& [version, installe] = bureau.installateur.installes[0];
    EXPECT_EQ(version, "0.2.0");
    EXPECT_EQ(std::string(installe.begin(), installe.end()), paquet);
    // The installer's watcher starts the new version once this process has ended.
    EXPECT_EQ(bureau.processus.code_sortie, 0);
    EXPECT_EQ(bureau.processus.relances, 0);
    // Downloaded once; both requests may follow a download host's redirections.
    const auto requetes = bureau.http.requetes();
    ASSERT_EQ(requetes.size(), 2u);
    for (const auto& requete : requetes) {
        EXPECT_EQ(requete.redirections_max, 5) << requete.adresse;
    }
}

TEST_F(MiseAJourTest, InstallationImpossibleEstJournaliseeSansRelance) {
    annoncer("0.2.0", signature_valide());
    bureau.installateur.erreur = "installation impossible dans /usr/bin : Read-only file system";
    bureau.application->demarrer_mises_a_jour();
    ASSERT_TRUE(bureau.executeur.executer_un());
    EXPECT_TRUE(lignes_maj().ends_with(
        "mise à jour : installation impossible dans /usr/bin : Read-only file system\n"));
    EXPECT_EQ(bureau.processus.relances, 0);
    EXPECT_FALSE(bureau.processus.code_sortie);
}

// A version rolled back here is not downloaded again; a newer one is.
TEST_F(MiseAJourTest, UneVersionEcarteeNEstPasRetelechargee) {
    bureau.installateur.ecartee = "0.2.0";
    annoncer("0.2.0", signature_valide());
    bureau.application->demarrer_mises_a_jour();
    ASSERT_TRUE(bureau.executeur.executer_un());
    EXPECT_EQ(lignes_maj(), "mise à jour : version 0.2.0 écartée : elle n'a pas démarré ici, "
                            "une version plus récente est attendue\n");
    EXPECT_EQ(bureau.http.requetes().size(), 1u); // the manifest only
    EXPECT_EQ(bureau.executeur.delais().back(), std::chrono::milliseconds(21600s));

    bureau.installateur.ecartee = "0.1.5";
    ASSERT_TRUE(bureau.executeur.executer_un());
    EXPECT_TRUE(lignes_maj().ends_with("mise à jour 0.2.0 : installation\n"));
    EXPECT_EQ(bureau.installateur.installes.size(), 1u);
}

// Installations that do not update themselves: one line at start-up, and no request ever.
TEST(MiseAJourParLeSysteme, UneLigneAuDemarrageEtAucuneRequete) {
    const struct {
        coque::Installation installation;
        std::string ligne;
    } cas[] = {
        {{coque::GenreInstallation::systeme,
          "/usr/bin/telephone-bureau appartient au paquet telephone-bureau"},
         "mise à jour par le système : /usr/bin/telephone-bureau appartient au paquet "
         "telephone-bureau"},
        {{coque::GenreInstallation::isolee,
          "/src/build/telephone-bureau n'est pas dans une installation"},
         "mise à jour désactivée : /src/build/telephone-bureau n'est pas dans une installation"},
    };
    for (const auto& c : cas) {
        Bureau bureau;
        bureau.installateur.genre = c.installation;
        ASSERT_TRUE(bureau.creer().preparer(false, {"telephone-bureau"}));
        EXPECT_NE(bureau.journal().find(" " + c.ligne + "\n"), std::string::npos)
            << bureau.journal();
        // No pass is ever planned, so nothing asks the update server, now or later.
        EXPECT_TRUE(bureau.executeur.delais().empty());
        while (bureau.executeur.executer_un()) {
        }
        for (const auto& requete : bureau.http.requetes()) {
            EXPECT_EQ(requete.adresse.find("maj.exemple.test"), std::string::npos);
        }
        // That line alone: no pass, so no other update line.
        const auto journal = bureau.journal();
        EXPECT_EQ(journal.find("mise à jour"), journal.rfind("mise à jour"));
        // Only the system replaces a program under its feet.
        EXPECT_EQ(static_cast<bool>(bureau.installateur.remplace),
                  c.installation.genre == coque::GenreInstallation::systeme);
    }
}

TEST(MiseAJourParLeSysteme, LeProgrammeRemplaceRedemarreApresLAppel) {
    Bureau bureau;
    bureau.installateur.genre = {coque::GenreInstallation::systeme,
                                 "dossier /usr/bin non modifiable"};
    ASSERT_TRUE(bureau.creer().preparer(true, {"telephone-bureau", "--minimise"}));
    ASSERT_TRUE(bureau.installateur.remplace);
    bureau.application->etat().telephone.ecrire({0, logique::StatutLigne::pret, true});
    bureau.installateur.remplace();
    EXPECT_NE(bureau.journal().find(" mise à jour par le système : programme remplacé\n"),
              std::string::npos);
    for (int i = 0; i < 3; ++i) { // looked at again every 30 seconds while the call goes on
        EXPECT_EQ(bureau.executeur.delais().back(), std::chrono::milliseconds(30s));
        ASSERT_TRUE(bureau.executeur.executer_un());
        EXPECT_EQ(bureau.processus.relances, 0);
    }
    bureau.application->etat().telephone.ecrire({0, logique::StatutLigne::pret, false});
    ASSERT_TRUE(bureau.executeur.executer_un());
    EXPECT_EQ(bureau.processus.relances, 1);
    EXPECT_TRUE(bureau.journal().ends_with(" mise à jour par le système : redémarrage\n"));
}

} // namespace
