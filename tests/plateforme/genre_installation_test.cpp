// Which kind of installation the program runs from, read from dpkg's file lists as dpkg writes
// them, in a temporary folder.
#include "mise_a_jour/genre_installation.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void ecrire(const fs::path& chemin, const std::string& contenu) {
    fs::create_directories(chemin.parent_path());
    std::ofstream(chemin) << contenu;
}

TEST(GenreInstallation, LesListesDeDpkg) {
    const QTemporaryDir temporaire;
    const fs::path racine = temporaire.path().toStdString();
    const auto programme = racine / "usr" / "bin" / "telephone-bureau";
    ecrire(programme, "programme");
    // Merged /usr: dpkg may list the program under a folder that links to the real one.
    fs::create_directory_symlink(racine / "usr" / "bin", racine / "bin");
    const auto possede = programme.string() + " appartient au paquet telephone-bureau";
    const struct {
        std::string liste, contenu;
        std::optional<std::string> attendu;
    } cas[] = {
        {"telephone-bureau.list", "/.\n/usr\n" + programme.string() + "\n", possede},
        {"telephone-bureau:amd64.list", programme.string() + "\n", possede},
        {"telephone-bureau.list", (racine / "bin" / "telephone-bureau").string() + "\n", possede},
        // Another package, a file of the same name elsewhere, a path that merely starts alike.
        {"telephone-bureau-outils.list", programme.string() + "\n", std::nullopt},
        {"autre.list", programme.string() + "\n", std::nullopt},
        {"telephone-bureau.list", "/opt/telephone-bureau\n", std::nullopt},
        {"telephone-bureau.list", programme.string() + "-aide\n", std::nullopt},
        {"telephone-bureau.md5sums", programme.string() + "\n", std::nullopt},
    };
    for (const auto& c : cas) {
        const auto info = racine / "info";
        fs::remove_all(info);
        ecrire(info / c.liste, c.contenu);
        EXPECT_EQ(plateforme::mise_a_jour_par_le_systeme(programme, "telephone-bureau", info),
                  c.attendu)
            << c.liste << " : " << c.contenu;
    }
}

TEST(GenreInstallation, SansDpkgLeDossierDecide) {
    const QTemporaryDir temporaire;
    const fs::path racine = temporaire.path().toStdString();
    const auto absent = racine / "pas-de-dpkg";
    // The user's own folder: the program updates itself.
    EXPECT_EQ(plateforme::mise_a_jour_par_le_systeme(racine / "telephone-bureau",
                                                     "telephone-bureau", absent),
              std::nullopt);
    // A folder the user cannot write (as root, only a folder that is not there is one).
    const auto ailleurs = racine / "absent" / "telephone-bureau";
    EXPECT_EQ(plateforme::mise_a_jour_par_le_systeme(ailleurs, "telephone-bureau", absent),
              "dossier " + ailleurs.parent_path().string() + " non modifiable");
    if (::geteuid() != 0) {
        const auto protege = racine / "protege";
        fs::create_directory(protege);
        fs::permissions(protege, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(plateforme::mise_a_jour_par_le_systeme(protege / "telephone-bureau",
                                                         "telephone-bureau", absent),
                  "dossier " + protege.string() + " non modifiable");
        fs::permissions(protege, fs::perms::owner_all);
    }
}

TEST(GenreInstallation, CheminDurableParLeLienDeLaVersionCourante) {
    const QTemporaryDir temporaire;
    const fs::path racine = fs::path(temporaire.path().toStdString()) / "telephone-bureau";
    const auto programme = racine / "versions" / "0.2.0" / "bin" / "telephone-bureau";
    ecrire(programme, "programme");
    ecrire(racine / "versions" / "0.1.0" / "bin" / "telephone-bureau", "ancien");
    // No link yet, then a link to another version: the path stays as it is.
    EXPECT_EQ(plateforme::chemin_durable(programme), programme);
    fs::create_directory_symlink("versions/0.1.0", racine / "courante");
    EXPECT_EQ(plateforme::chemin_durable(programme), programme);
    fs::remove(racine / "courante");
    fs::create_directory_symlink("versions/0.2.0", racine / "courante");
    EXPECT_EQ(plateforme::chemin_durable(programme),
              racine / "courante" / "bin" / "telephone-bureau");
    // Installed by the system, or anywhere else.
    EXPECT_EQ(plateforme::chemin_durable("/usr/bin/telephone-bureau"), "/usr/bin/telephone-bureau");
}

// The three kinds, from the program's path alone: per-user layout, loose copy, system package.
TEST(GenreInstallation, TroisGenres) {
    const QTemporaryDir temporaire;
    const fs::path racine = fs::path(temporaire.path().toStdString()) / "telephone-bureau";
    const auto programme = racine / "versions" / "0.2.0" / "bin" / "telephone-bureau";
    ecrire(programme, "programme");
    fs::create_directory_symlink("versions/0.2.0", racine / "courante");
    const auto info = racine / "pas-de-dpkg";
    EXPECT_EQ(plateforme::genre_installation(programme, "telephone-bureau", info).genre,
              coque::GenreInstallation::utilisateur);
    // Reached through the link, as the desktop entry starts it.
    EXPECT_EQ(plateforme::genre_installation(fs::canonical(racine / "courante") / "bin" /
                                                 "telephone-bureau",
                                             "telephone-bureau", info)
                  .genre,
              coque::GenreInstallation::utilisateur);

    const auto isole = racine / "build" / "telephone-bureau";
    ecrire(isole, "programme");
    const auto genre = plateforme::genre_installation(isole, "telephone-bureau", info);
    EXPECT_EQ(genre.genre, coque::GenreInstallation::isolee);
    EXPECT_EQ(genre.raison, isole.string() + " n'est pas dans une installation par utilisateur");

    ecrire(info / "telephone-bureau.list", programme.string() + "\n");
    EXPECT_EQ(plateforme::genre_installation(programme, "telephone-bureau", info).genre,
              coque::GenreInstallation::systeme);
}

} // namespace
