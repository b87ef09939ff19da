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
// The file the signature names must be the last segment of the package's address.
constexpr const char* nom_paquet = "telephone-0.2.0";

// The .minisig text of `contenu`, signed with the given secret key by the release script, for
// `version` and `plateforme`, as the file `nom`.
std::string signer(const std::filesystem::path& dossier, const std::string& contenu,
                   const std::string& cle_secrete, const std::string& version = "0.2.0",
                   const std::string& plateforme = "linux-x86_64",
                   const std::string& nom = nom_paquet) {
    const auto fichier = dossier / nom;
    essais::ecrire_fichier(fichier, contenu);
    const auto commande = std::string(SIGNER_PAQUET) + " '" + cle_secrete + "' '" +
                          fichier.string() + "' '" + version + "' '" + plateforme +
                          "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(commande.c_str()), 0) << commande;
    return essais::lire_fichier(fichier.string() + ".minisig");
}

// Signed by minisign alone: its default trusted comment names no version.
std::string signer_sans_version(const std::filesystem::path& dossier, const std::string& contenu) {
    const auto fichier = dossier / nom_paquet;
    essais::ecrire_fichier(fichier, contenu);
    const auto commande = "minisign -S -s '" + std::string(CLE_ESSAI_SECRETE) + "' -m '" +
                          fichier.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(commande.c_str()), 0) << commande;
    return essais::lire_fichier(fichier.string() + ".minisig");
}

// Builds the update manifest for one platform, linux-x86_64; the signature is inserted as given,
// so a test can announce one that does not match the package or the version.
std::string manifeste(const std::string& version, const std::string& signature) {
    // The nested braces matter: nlohmann turns a list of pairs whose first element is a string
    // into an object, here version beside platforms, then the platform, then url and signature.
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
        bureau.attendre();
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
    bureau.attendre();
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
         // Refused on the manifest's signature alone: the package is not fetched.
         "mise à jour : signature made with another key\n"},
    };
    ASSERT_EQ(
        std::system(("minisign -G -W -f -p '" +
                     (bureau.temporaire.chemin() / "autre.pub").string() + "' -s '" +
                     (bureau.temporaire.chemin() / "autre.sec").string() + "' >/dev/null 2>&1")
                        .c_str()),
        0);
    bureau.application->demarrer_mises_a_jour();
    bureau.attendre();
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

// What the manifest's signature names is checked before the package is asked: a package that
// cannot be taken is never downloaded.
TEST_F(MiseAJourTest, LaSignatureDoitNommerUneVersionPlusRecentePourCettePlateformeEtCeFichier) {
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
        // The same release's Debian package, signed with the same key and fields.
        {signer(dossier, paquet, CLE_ESSAI_SECRETE, "0.2.0", "linux-x86_64",
                "telephone-bureau_0.2.0_amd64.deb"),
         "package signed for file telephone-bureau_0.2.0_amd64.deb, not telephone-0.2.0"},
    };
    bureau.application->demarrer_mises_a_jour();
    bureau.attendre();
    for (const auto& c : cas) {
        annoncer("0.2.0", c.signature);
        bureau.http.oublier_requetes();
        const auto avant = lignes_maj();
        ASSERT_TRUE(bureau.executeur.executer_un());
        EXPECT_EQ(lignes_maj().substr(avant.size()), "mise à jour : " + c.raison + "\n");
        const auto requetes = bureau.http.requetes();
        ASSERT_EQ(requetes.size(), 1u) << c.raison;
        EXPECT_EQ(requetes[0].adresse, adresse_manifeste);
    }
    EXPECT_TRUE(bureau.installateur.installes.empty());
    EXPECT_EQ(bureau.processus.relances, 0);
}

// A package whose bytes are not the ones signed is fetched, refused, and leaves no file.
TEST_F(MiseAJourTest, UnPaquetAltereEstRefuseEtEfface) {
    const auto signature = signature_valide();
    annoncer("0.2.0", signature);
    bureau.http.reponses[adresse_paquet].corps = paquet + "#";
    bureau.application->demarrer_mises_a_jour();
    bureau.attendre();
    ASSERT_TRUE(bureau.executeur.executer_un());
    EXPECT_EQ(lignes_maj(), "mise à jour 0.1.0 → 0.2.0 : téléchargement\n"
                            "mise à jour : invalid signature\n");
    EXPECT_TRUE(bureau.installateur.installes.empty());
    const auto maj = *bureau.dossiers.donnees_locales() / "mise-a-jour";
    EXPECT_TRUE(std::filesystem::is_empty(maj));
}

TEST_F(MiseAJourTest, InstalleeSeulementApresLAppel) {
    const auto signature = signature_valide();
    annoncer("0.2.0", signature);
    bureau.application->etat().telephone.ecrire({0, logique::StatutLigne::pret, true});
    bureau.application->demarrer_mises_a_jour();
    bureau.attendre();
    ASSERT_TRUE(bureau.executeur.executer_un()); // the pass: downloads, then waits
    EXPECT_EQ(lignes_maj(), "mise à jour 0.1.0 → 0.2.0 : téléchargement\n");
    // Downloaded to a file of a private folder, and kept there, owner-only, with its signature.
    const auto maj = *bureau.dossiers.donnees_locales() / "mise-a-jour";
    const auto attente = maj / "attente";
    const auto requete_paquet = bureau.http.requetes().back();
    ASSERT_TRUE(requete_paquet.fichier);
    EXPECT_EQ(requete_paquet.fichier->parent_path().parent_path(), maj);
    EXPECT_TRUE(
        requete_paquet.fichier->parent_path().filename().string().starts_with("telechargement-"));
    EXPECT_EQ(requete_paquet.fichier->filename(), nom_paquet);
    for (const auto& dossier : {maj, attente}) {
        EXPECT_EQ(std::filesystem::status(dossier).permissions(), std::filesystem::perms::owner_all)
            << dossier;
    }
    EXPECT_EQ(essais::lire_fichier(attente / nom_paquet), paquet);
    EXPECT_EQ(essais::lire_fichier((attente / nom_paquet).string() + ".minisig"), signature);
    EXPECT_EQ(std::filesystem::status(attente / nom_paquet).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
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
    EXPECT_TRUE(std::filesystem::is_empty(maj));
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
    bureau.attendre();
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
    bureau.attendre();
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

// Quitting while a verified update waits for a call to end keeps it; the next start installs it
// first, before a page could report a call again.
TEST_F(MiseAJourTest, GardeeAQuitterInstalleeAuDemarrageSuivant) {
    const auto signature = signature_valide();
    annoncer("0.2.0", signature);
    bureau.application->etat().telephone.ecrire({0, logique::StatutLigne::pret, true});
    bureau.application->demarrer_mises_a_jour();
    bureau.attendre();
    ASSERT_TRUE(bureau.executeur.executer_un()); // downloaded, verified, waits for the call
    bureau.application->quitter();
    EXPECT_TRUE(lignes_maj().ends_with("mise à jour 0.2.0 : installation au prochain démarrage\n"))
        << lignes_maj();
    EXPECT_TRUE(bureau.installateur.installes.empty());

    // The next run, on the same folders.
    bureau.executeur.oublier_differees();
    bureau.application.reset();
    bureau.http.oublier_requetes();
    ASSERT_TRUE(bureau.creer().preparer(false, {"telephone-bureau"}));
    bureau.attendre();
    EXPECT_TRUE(lignes_maj().ends_with("mise à jour 0.2.0 : gardée par l'exécution précédente\n"
                                       "mise à jour 0.2.0 : installation\n"))
        << lignes_maj();
    ASSERT_EQ(bureau.installateur.installes.size(), 1u);
    EXPECT_EQ(bureau.installateur.installes[0].first, "0.2.0");
    EXPECT_EQ(std::string(bureau.installateur.installes[0].second.begin(),
                          bureau.installateur.installes[0].second.end()),
              paquet);
    EXPECT_EQ(bureau.processus.code_sortie, 0);
    EXPECT_TRUE(bureau.http.requetes().empty()); // not downloaded again
}

// What an earlier run left: a kept package is verified again before it is installed at start-up,
// and whatever cannot be installed goes, with unfinished downloads.
TEST(MiseAJourAuDemarrage, UnPaquetGardeEstVerifieAvantDEtreInstalle) {
    const struct {
        std::string nom;
        std::function<void(const std::filesystem::path& attente)> alterer;
        std::optional<std::string> ecartee;
        std::string lignes; // after the line saying the package was kept, if any
        bool installe;
    } cas[] = {
        {"intact", [](const auto&) {}, std::nullopt,
         "mise à jour 0.2.0 : gardée par l'exécution précédente\n"
         "mise à jour 0.2.0 : installation\n",
         true},
        {"altéré",
         [](const auto& attente) {
             essais::ecrire_fichier(attente / nom_paquet, "#!/bin/sh\necho autre\n");
         },
         std::nullopt,
         "mise à jour 0.2.0 : gardée par l'exécution précédente\n"
         "mise à jour 0.2.0 : installation\n"
         "mise à jour : invalid signature\n",
         false},
        {"écarté", [](const auto&) {}, "0.2.0", "", false},
        {"sans signature",
         [](const auto& attente) {
             std::filesystem::remove(attente / (std::string(nom_paquet) + ".minisig"));
         },
         std::nullopt, "", false},
    };
    for (const auto& c : cas) {
        Bureau bureau;
        const auto maj = *bureau.dossiers.donnees_locales() / "mise-a-jour";
        const auto attente = maj / "attente";
        std::filesystem::create_directories(attente);
        std::filesystem::create_directories(maj / "telechargement-abc123");
        essais::ecrire_fichier(maj / "telechargement-abc123" / nom_paquet, "à moitié");
        const auto signature =
            signer(bureau.temporaire.chemin(), "#!/bin/sh\necho nouvelle\n", CLE_ESSAI_SECRETE);
        std::filesystem::copy_file(bureau.temporaire.chemin() / nom_paquet, attente / nom_paquet);
        essais::ecrire_fichier(attente / (std::string(nom_paquet) + ".minisig"), signature);
        c.alterer(attente);
        bureau.installateur.ecartee = c.ecartee;
        ASSERT_TRUE(bureau.creer().preparer(false, {"telephone-bureau"}));
        bureau.attendre();
        std::string lignes;
        std::istringstream journal(bureau.journal());
        for (std::string ligne; std::getline(journal, ligne);) {
            if (ligne.find(" mise à jour") != std::string::npos) {
                lignes += ligne.substr(ligne.find(' ') + 1) + "\n";
            }
        }
        EXPECT_EQ(lignes, c.lignes) << c.nom;
        EXPECT_EQ(bureau.installateur.installes.size(), c.installe ? 1u : 0u) << c.nom;
        EXPECT_EQ(bureau.processus.code_sortie, c.installe ? std::optional(0) : std::nullopt)
            << c.nom;
        // Kept or not, nothing stays: unfinished downloads first.
        EXPECT_TRUE(std::filesystem::is_empty(maj)) << c.nom;
        // The passes go on as usual when nothing was installed.
        EXPECT_EQ(bureau.executeur.delais(), std::vector<std::chrono::milliseconds>{30s}) << c.nom;
    }
}

// Started by a call link, the phone dials it first: the kept package waits for the page to take
// the number, then for the call.
TEST(MiseAJourAuDemarrage, UnLienDAppelPasseAvantLePaquetGarde) {
    Bureau bureau;
    const auto attente = *bureau.dossiers.donnees_locales() / "mise-a-jour" / "attente";
    std::filesystem::create_directories(attente);
    const auto signature =
        signer(bureau.temporaire.chemin(), "#!/bin/sh\necho nouvelle\n", CLE_ESSAI_SECRETE);
    std::filesystem::copy_file(bureau.temporaire.chemin() / nom_paquet, attente / nom_paquet);
    essais::ecrire_fichier(attente / (std::string(nom_paquet) + ".minisig"), signature);
    ASSERT_TRUE(bureau.creer().preparer(false, {"telephone-bureau", "tel:+33123456789"}));
    bureau.attendre();
    EXPECT_TRUE(bureau.installateur.installes.empty());
    EXPECT_EQ(bureau.executeur.delais(), (std::vector<std::chrono::milliseconds>{30s, 30s}));
    // The page took the number and dials: the update waits for the end of that call.
    bureau.application->etat().numero_en_attente.ecrire(std::nullopt);
    bureau.application->etat().telephone.ecrire({0, logique::StatutLigne::pret, true});
    // The first pass and the kept package, in either order, during the call.
    ASSERT_TRUE(bureau.executeur.executer_un());
    ASSERT_TRUE(bureau.executeur.executer_un());
    EXPECT_TRUE(bureau.installateur.installes.empty());
    bureau.application->etat().telephone.ecrire({0, logique::StatutLigne::pret, false});
    while (bureau.installateur.installes.empty() && bureau.executeur.executer_un()) {
    }
    EXPECT_EQ(bureau.installateur.installes.size(), 1u);
    EXPECT_EQ(bureau.processus.code_sortie, 0);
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
        bureau.attendre(); // the kind of installation is found on a worker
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
    bureau.attendre();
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
