/*
 * Saves and reads the settings through real files in a temporary profile, and checks what remains
 * after a failure. A save writes the serialised settings to a neighbouring ".tmp" file and then
 * renames it over the old one, so the old file stays whole until the last step. Reading gives
 * default settings when the file is absent or invalid or the folder is unknown, while saving
 * reports an error text.
 */
#include "coque/magasin_reglages.h"
#include "dossier_temporaire.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using essais::ecrire_fichier;
using essais::lire_fichier;

class MagasinReglagesTest : public ::testing::Test {
protected:
    // Declared first because the two members below build their paths from it.
    essais::DossierTemporaire temporaire;
    essais::DossiersDeTest dossiers{temporaire.chemin() / "profil"};
    std::filesystem::path fichier = temporaire.chemin() / "profil" / "config" / "reglages.json";

    static logique::Reglages exemple() {
        logique::Reglages r;
        r.instance = "https://portail.exemple.fr";
        r.marque = "Opérateur";
        r.demarrage_initialise = true;
        return r;
    }
};

TEST_F(MagasinReglagesTest, SansFichierLesValeursParDefaut) {
    EXPECT_EQ(coque::lire_reglages(dossiers), logique::Reglages{});
}

TEST_F(MagasinReglagesTest, PremiereEcritureCreeDossierEtFichierPuisSeRelit) {
    ASSERT_TRUE(coque::enregistrer_reglages(dossiers, exemple()).has_value());
    EXPECT_EQ(coque::lire_reglages(dossiers), exemple());
    // The rename consumes the temporary file; one left behind would mean the last step did not
    // take place.
    EXPECT_FALSE(std::filesystem::exists(fichier.string() + ".tmp"));
    EXPECT_EQ(lire_fichier(fichier), logique::serialiser_reglages(exemple()));
}

TEST_F(MagasinReglagesTest, FichierInvalideDonneLesValeursParDefaut) {
    // A repeated key makes the whole file invalid: neither a.fr nor b.fr is picked, and the
    // defaults are returned.
    ecrire_fichier(fichier, R"({"instance": "https://a.fr", "instance": "https://b.fr"})");
    EXPECT_EQ(coque::lire_reglages(dossiers), logique::Reglages{});
}

TEST_F(MagasinReglagesTest, DossierIndeterminable) {
    essais::DossiersDeTest sans_dossier{std::nullopt};
    EXPECT_EQ(coque::lire_reglages(sans_dossier), logique::Reglages{});
    EXPECT_EQ(coque::enregistrer_reglages(sans_dossier, exemple()).error(),
              "dossier de configuration");
}

TEST_F(MagasinReglagesTest, FichierTemporaireImpossibleLaisseLAncienIntact) {
    ASSERT_TRUE(coque::enregistrer_reglages(dossiers, logique::Reglages{}).has_value());
    const auto avant = lire_fichier(fichier);
    // A directory already holding the temporary name cannot be opened for writing, even by root,
    // so the save fails before touching the real file.
    std::filesystem::create_directory(fichier.string() + ".tmp");
    const auto resultat = coque::enregistrer_reglages(dossiers, exemple());
    ASSERT_FALSE(resultat.has_value());
    EXPECT_FALSE(resultat.error().empty());
    EXPECT_EQ(lire_fichier(fichier), avant);
}

// A settings file that is a mount point cannot be renamed over (EBUSY), even by root: the
// failure happens at the rename itself, after the temporary file was written.
TEST_F(MagasinReglagesTest, RenommageImpossibleGardeLAncienFichier) {
    ASSERT_TRUE(coque::enregistrer_reglages(dossiers, logique::Reglages{}).has_value());
    const auto avant = lire_fichier(fichier);
    // The mount is made in a child process, so neither the new namespace nor the mount reaches the
    // test program or its cleanup of the folder.
    const pid_t enfant = fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        // The order matters: leave the shared namespace, make mounts private so that nothing
        // propagates back, then bind the file onto itself to turn it into a mount point.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(fichier.c_str(), fichier.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            // 77 tells "could not set up" apart from 0 (kept) and 1 (not kept). _exit skips the
            // exit handlers and destructors inherited from the parent, which would otherwise
            // delete its temporary folder.
            _exit(77);
        }
        const auto resultat = coque::enregistrer_reglages(dossiers, exemple());
        // The complete new text in the ".tmp" file proves that the write succeeded and that only
        // the rename failed.
        const bool garde =
            !resultat && lire_fichier(fichier) == avant &&
            lire_fichier(fichier.string() + ".tmp") == logique::serialiser_reglages(exemple());
        _exit(garde ? 0 : 1);
    }
    int statut = 0;
    waitpid(enfant, &statut, 0);
    ASSERT_TRUE(WIFEXITED(statut));
    if (WEXITSTATUS(statut) == 77) {
        GTEST_SKIP() << "no private mount namespace here (needs root)";
    }
    EXPECT_EQ(WEXITSTATUS(statut), 0);
    EXPECT_EQ(lire_fichier(fichier), avant);
}

} // namespace
