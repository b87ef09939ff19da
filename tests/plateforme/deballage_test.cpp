// Unpacking a release archive as a new version, with real archives made by tar in a temporary
// folder: a whole release lands in versions/<v>, anything else is refused and leaves nothing.
#include "mise_a_jour/deballage.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Creates the folders on the way and replaces an existing file. The rights are set last, since the
// stream creates the file with default ones; the temporary stream is already closed by then.
void ecrire(const fs::path& chemin, const std::string& contenu,
            fs::perms droits = fs::perms(0644)) {
    fs::create_directories(chemin.parent_path());
    std::ofstream(chemin, std::ios::binary) << contenu;
    fs::permissions(chemin, droits);
}

// A file that cannot be opened reads as an empty string, without an error.
std::string lire(const fs::path& chemin) {
    std::ifstream fichier(chemin, std::ios::binary);
    std::ostringstream contenu;
    contenu << fichier.rdbuf();
    return contenu.str();
}

std::vector<std::uint8_t> octets(const std::string& texte) {
    return {texte.begin(), texte.end()};
}

// One level deep, hidden entries included, so a leftover working folder shows up. Sorted because
// the directory order is unspecified.
std::vector<std::string> noms(const fs::path& dossier) {
    std::vector<std::string> resultat;
    for (const auto& entree : fs::directory_iterator(dossier)) {
        resultat.push_back(entree.path().filename().string());
    }
    std::ranges::sort(resultat);
    return resultat;
}

class DeballageTest : public ::testing::Test {
protected:
    QTemporaryDir temporaire;
    // The paths are built from one another in declaration order, so `temporaire` has to come first
    // and `base` before the other two.
    fs::path base = temporaire.path().toStdString();
    fs::path racine = base / "installation";
    fs::path arbre = base / "publication" / "telephone-bureau-0.2.0-linux-x86_64";

    // Also called by hand between the cases of a table. The installation may then exist already,
    // but `arbre` must have been removed, as `copy_file` throws when its target exists.
    void SetUp() override {
        // The version in use, which nothing may touch.
        ecrire(racine / "versions" / "0.1.0" / "bin" / "telephone-bureau", "ancien");
        // A release as the release script lays it out.
        const auto programme = arbre / "bin" / "telephone-bureau";
        fs::create_directories(programme.parent_path());
        // A real executable of this machine, which the check of the program accepts, and
        // `copy_file` keeps its execute right.
        fs::copy_file("/bin/true", programme);
        ecrire(arbre / "libexec" / "telephone-bureau-bascule", "#!/bin/sh\n", fs::perms(0755));
        ecrire(arbre / "installer.sh", "#!/bin/sh\n", fs::perms(0755));
        ecrire(arbre / "version", "identifiant='fr.telephone.bureau'\nversion='0.2.0'\n");
        ecrire(arbre / "share" / "applications" / "fr.telephone.bureau.desktop",
               "[Desktop Entry]\n");
    }
    // The release tree, changed by `modifier`, as a .tar.gz.
    std::vector<std::uint8_t> archive(
        const std::function<void()>& modifier = [] {}, const std::string& options = "") {
        // Changes the tree on disk before it is packed, and the change stays there for later
        // archives until the tree is rebuilt.
        modifier();
        const auto fichier = base / "paquet.tar.gz";
        // The options come before the release folder, so they can add members ahead of it. Packing
        // from the parent folder makes member names start with the release folder's name.
        const auto commande = "tar -czf '" + fichier.string() + "' " + options + " -C '" +
                              arbre.parent_path().string() + "' " + arbre.filename().string();
        EXPECT_EQ(std::system(commande.c_str()), 0) << commande;
        return octets(lire(fichier));
    }
    std::expected<void, std::string> deballer(const std::vector<std::uint8_t>& paquet,
                                              const std::string& version = "0.2.0") {
        // The package as the update leaves it: a verified file of its own.
        const auto fichier = base / "telecharge.tar.gz";
        // Written under another name than the archive made above.
        ecrire(fichier, std::string(paquet.begin(), paquet.end()), fs::perms(0600));
        return plateforme::deballer_version(fichier, racine, version, "telephone-bureau");
    }
};

TEST_F(DeballageTest, UneVersionEntiereArriveDansSonDossier) {
    // A folder left by an earlier try of the same version is replaced.
    ecrire(racine / "versions" / "0.2.0" / "reste", "ancien essai");
    // The default tree is of version 0.2.0, which is also the version `deballer` asks for.
    ASSERT_TRUE(deballer(archive()));
    const auto version = racine / "versions" / "0.2.0";
    EXPECT_EQ(lire(version / "bin" / "telephone-bureau"), lire("/bin/true"));
    // The execute right has to survive the unpacking, not just the bytes.
    EXPECT_EQ(::access((version / "bin" / "telephone-bureau").c_str(), X_OK), 0);
    EXPECT_TRUE(
        fs::is_regular_file(version / "share" / "applications" / "fr.telephone.bureau.desktop"));
    EXPECT_FALSE(fs::exists(version / "reste"));
    // An exact list: a working folder left beside the versions would fail here.
    EXPECT_EQ(noms(racine / "versions"), (std::vector<std::string>{"0.1.0", "0.2.0"}));
    EXPECT_EQ(lire(racine / "versions" / "0.1.0" / "bin" / "telephone-bureau"), "ancien");
}

TEST_F(DeballageTest, ToutAutreArchiveEstRefuseeSansRienLaisser) {
    const auto programme = arbre / "bin" / "telephone-bureau";
    const struct {
        std::string quoi;
        // A function and not the bytes themselves: each archive must be made inside the loop, from
        // the tree just rebuilt, or the changes of one case would end up in the next.
        std::function<std::vector<std::uint8_t>()> paquet;
        std::string version;
        std::string erreur; // the start of the error text
    } cas[] = {
        {"not an archive", [] { return octets("pas une archive"); }, "0.2.0",
         "archive cannot be unpacked: "},
        {"a script for a program",
         [&] { return archive([&] { ecrire(programme, "#!/bin/sh\n", fs::perms(0755)); }); },
         "0.2.0",
         "bin/telephone-bureau: package is not an executable for this machine: not an ELF file"},
        {"a program that cannot be run",
         [&] { return archive([&] { fs::permissions(programme, fs::perms(0644)); }); }, "0.2.0",
         "bin/telephone-bureau: not executable"},
        {"no program", [&] { return archive([&] { fs::remove(programme); }); }, "0.2.0",
         "bin/telephone-bureau: no such file"},
        {"no watcher",
         [&] {
             return archive([&] { fs::remove(arbre / "libexec" / "telephone-bureau-bascule"); });
         },
         "0.2.0", "archive is not a whole installation"},
        {"no install script", [&] { return archive([&] { fs::remove(arbre / "installer.sh"); }); },
         "0.2.0", "archive is not a whole installation"},
        {"another version inside", [&] { return archive(); }, "0.3.0",
         "archive of version 0.2.0, signed for 0.3.0"},
        {"a member outside the tree",
         [&] {
             // The transformation renames the single member "dehors" to
             // "telephone-bureau-0.2.0-linux-x86_64/../../dehors", which climbs one level above
             // the folder of unpacking. The release follows in full, so this member is the one
             // thing wrong with the archive.
             ecrire(base / "dehors", "évasion");
             return archive([] {}, "--transform='s|^dehors$|" + arbre.filename().string() +
                                       "/../../dehors|' -C '" + base.string() + "' dehors -C '" +
                                       arbre.parent_path().string() + "'");
         },
         "0.2.0", "archive cannot be unpacked: "},
        {"a version that is a path", [&] { return archive(); }, "../0.2.0",
         "not a version folder name: ../0.2.0"},
    };
    for (const auto& c : cas) {
        // The order matters: the tree goes first, because `SetUp` cannot copy the program over an
        // existing one.
        fs::remove_all(arbre);
        SetUp();
        fs::remove(base / "dehors");
        const auto resultat = deballer(c.paquet(), c.version);
        ASSERT_FALSE(resultat) << c.quoi;
        EXPECT_TRUE(resultat.error().starts_with(c.erreur)) << c.quoi << " : " << resultat.error();
        // The version in use must be the only entry, so a half-unpacked 0.2.0 fails as much as a
        // complete one.
        EXPECT_EQ(noms(racine / "versions"), std::vector<std::string>{"0.1.0"}) << c.quoi;
        // Catches what lands beside `versions`: the version "../0.2.0", joined to that folder,
        // would name `installation/0.2.0`.
        EXPECT_EQ(noms(racine), std::vector<std::string>{"versions"}) << c.quoi;
    }
    // Nothing was written outside the installation either.
    EXPECT_FALSE(fs::exists(racine.parent_path().parent_path() / "dehors"));
}

TEST_F(DeballageTest, UnDossierNonModifiableEstSignale) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes in any folder";
    }
    // Can still be listed and entered, but nothing can be created in it. The archive itself is
    // written under `base`, which stays writable.
    fs::permissions(racine / "versions", fs::perms(0555));
    const auto resultat = deballer(archive());
    // Restored before the checks: a failed ASSERT leaves the test at once, and the temporary
    // folder could not be emptied with this one read-only.
    fs::permissions(racine / "versions", fs::perms(0755));
    ASSERT_FALSE(resultat);
    EXPECT_TRUE(resultat.error().starts_with("cannot create a folder in ")) << resultat.error();
}

} // namespace
