/*
 * Drives the shell's log writer against a temporary folder and a clock the test sets, then reads
 * bureau.log back to compare its bytes. A plain call writes one line, made of the clock's seconds,
 * a space and the message, and creates the folders and file if they are missing. The other entry
 * point takes a key and a message, and thins out repeats of one key by counting them instead of
 * writing them. The tests also cover the size bound, file modes, several threads writing at once
 * and folders that cannot be used.
 */
#include "coque/journal.h"
#include "dossier_temporaire.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using essais::lire_fichier;

class JournalTest : public ::testing::Test {
protected:
    // Declaration order matters: the folders and the path are built from the temporary directory,
    // and the journal from the folders and the clock. Destruction runs backwards, so the journal,
    // which may still write pending counts as it ends, goes before the clock and the directory.
    essais::DossierTemporaire temporaire;
    essais::DossiersDeTest dossiers{temporaire.chemin()};
    essais::HorlogeFixe horloge{1765843200};
    coque::Journal journal{dossiers, horloge};
    std::filesystem::path fichier = temporaire.chemin() / "etat" / "logs" / "bureau.log";
};

TEST_F(JournalTest, PremiereLigneCreeLesDossiers) {
    journal.journaliser("démarrage 0.1.0 (linux), instance à saisir");
    EXPECT_EQ(lire_fichier(fichier), "1765843200 démarrage 0.1.0 (linux), instance à saisir\n");
}

TEST_F(JournalTest, UnMessageResteUneLigne) {
    // A message quoting a page's text cannot start a line of its own that looks like the shell's.
    journal.journaliser("a\n1765843200 quitter\r\x1b[2K");
    EXPECT_EQ(lire_fichier(fichier), "1765843200 a\\n1765843200 quitter\\r\\x1b[2K\n");
}

// The bound is 524288 bytes and is compared with the size found before the append. A file of
// exactly that size is kept and grows past it; one byte more and the old content is dropped,
// leaving the new line alone.
TEST_F(JournalTest, BorneDeTaille) {
    const struct {
        std::size_t taille_avant;
        bool vide;
    } cas[] = {{0, false}, {524287, false}, {524288, false}, {524289, true}, {700000, true}};
    for (const auto& c : cas) {
        essais::ecrire_fichier(fichier, std::string(c.taille_avant, 'x'));
        journal.journaliser("ligne");
        const auto contenu = lire_fichier(fichier);
        if (c.vide) {
            EXPECT_EQ(contenu, "1765843200 ligne\n") << c.taille_avant;
        } else {
            // 17 bytes are added: ten digits, a space, the five letters of "ligne" and the
            // newline.
            EXPECT_EQ(contenu.size(), c.taille_avant + 17) << c.taille_avant;
            EXPECT_TRUE(contenu.ends_with("1765843200 ligne\n"));
        }
    }
}

// The first line finds the file exactly at the bound and brings it to 524302 bytes, so the second
// finds it too large and starts it afresh. "un" is lost along with the filler.
TEST_F(JournalTest, AuDessusDeLaBorneApresUnAjoutLeFichierEstVideAuSuivant) {
    essais::ecrire_fichier(fichier, std::string(524288, 'x'));
    journal.journaliser("un");
    journal.journaliser("deux");
    EXPECT_EQ(lire_fichier(fichier), "1765843200 deux\n");
}

// Each line must reach the file at its path: writing on through a handle to the removed file would
// lose "deux".
TEST_F(JournalTest, FichierSupprimePendantLaMarcheEstRecree) {
    journal.journaliser("un");
    std::filesystem::remove(fichier);
    journal.journaliser("deux");
    EXPECT_EQ(lire_fichier(fichier), "1765843200 deux\n");
}

TEST_F(JournalTest, DossierImpossibleRevientSansBruit) {
    // A plain file where the logs folder should be: nothing can be created below it, even as root.
    essais::ecrire_fichier(temporaire.chemin() / "etat" / "logs", "pas un dossier");
    journal.journaliser("perdue");
    EXPECT_EQ(lire_fichier(temporaire.chemin() / "etat" / "logs"), "pas un dossier");
}

// There is no file to look at here, so the test passes as long as the call returns without
// throwing.
TEST(Journal, SansDossierRevientSansBruit) {
    essais::DossiersDeTest sans_dossier{std::nullopt};
    essais::HorlogeFixe horloge{1};
    coque::Journal(sans_dossier, horloge).journaliser("perdue");
}

TEST_F(JournalTest, LignesConcurrentesNeSeMelangentPas) {
    constexpr int fils = 8;
    constexpr int lignes_par_fil = 200;
    std::vector<std::thread> threads;
    threads.reserve(fils);
    for (int f = 0; f < fils; ++f) {
        threads.emplace_back([&, f] {
            // Long lines make a torn write visible.
            const std::string corps(300, static_cast<char>('a' + f));
            for (int i = 0; i < lignes_par_fil; ++i) {
                journal.journaliser(corps);
            }
        });
    }
    // All writers must have ended before the file is read, or the total would fall short.
    for (auto& t : threads) {
        t.join();
    }
    std::istringstream contenu(lire_fichier(fichier));
    int total = 0;
    for (std::string ligne; std::getline(contenu, ligne); ++total) {
        // Eleven characters of prefix (ten digits and a space) come before the 300 of the body.
        // The next check wants a single distinct letter in that body, so bytes from two threads on
        // one line fail it.
        ASSERT_EQ(ligne.size(), 11u + 300u) << ligne.substr(0, 40);
        ASSERT_EQ(std::set<char>(ligne.begin() + 11, ligne.end()).size(), 1u);
    }
    EXPECT_EQ(total, fils * lignes_par_fil);
}

TEST_F(JournalTest, LeJournalEstALUtilisateurSeul) {
    namespace fs = std::filesystem;
    // The mask keeps the nine read, write and execute bits and leaves out set-id and sticky bits.
    const auto modes = [](const fs::path& p) {
        return fs::status(p).permissions() & fs::perms::all;
    };
    constexpr auto dossier_seul = fs::perms::owner_all;
    constexpr auto fichier_seul = fs::perms::owner_read | fs::perms::owner_write;
    // Created: folders 0700 from the first missing one, the file 0600.
    journal.journaliser("un");
    EXPECT_EQ(modes(fichier), fichier_seul);
    EXPECT_EQ(modes(fichier.parent_path()), dossier_seul);
    EXPECT_EQ(modes(fichier.parent_path().parent_path()), dossier_seul);
    // Left open to others by an older version or by hand: narrowed before the next line.
    const fs::perms ouverts[][2] = {
        {fs::perms::all, fs::perms::all},
        {fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
             fs::perms::others_read | fs::perms::others_exec,
         fichier_seul | fs::perms::group_read | fs::perms::others_read}};
    for (const auto& [dossier, fichier_ouvert] : ouverts) {
        fs::permissions(fichier.parent_path(), dossier);
        fs::permissions(fichier, fichier_ouvert);
        journal.journaliser("deux");
        EXPECT_EQ(modes(fichier.parent_path()), dossier_seul);
        EXPECT_EQ(modes(fichier), fichier_seul);
    }
    // Narrowing the modes keeps the content: the first line is still there after both rounds.
    EXPECT_EQ(lire_fichier(fichier), "1765843200 un\n1765843200 deux\n1765843200 deux\n");
}

TEST_F(JournalTest, UnFlotDeLignesExterieuresNEffacePasLeJournal) {
    journal.journaliser("démarrage");
    // Far more refusals than the file holds, over ten minutes.
    for (std::int64_t s = 0; s < 600; ++s) {
        horloge.regler(1765843200 + s);
        for (int i = 0; i < 100; ++i) {
            journal.journaliser_exterieur("navigation refusée",
                                          "navigation refusée (" + std::string(200, 'a') + ")");
        }
    }
    const auto contenu = lire_fichier(fichier);
    // The first line surviving shows the bound was never passed, though the 60000 messages hold
    // over 12 million bytes.
    EXPECT_TRUE(contenu.starts_with("1765843200 démarrage\n")) << contenu.substr(0, 100);
    // Lines at 0, 60, 180 and 420 s (waits of 1, 2 and 4 minutes), and the counts between them.
    EXPECT_EQ(std::ranges::count(contenu, '\n'), 1 + 4 + 3);
    // Seconds 0 to 59 make 6000 calls, of which one was written, hence 5999. The count comes out
    // just before the next full line and carries that line's time.
    EXPECT_NE(contenu.find("1765843260 navigation refusée (" + std::string(200, 'a') +
                           ") (5999 fois de plus)\n1765843260 navigation refusée ("),
              std::string::npos);
}

TEST(Journal, LesComptesEnAttenteSontEcritsALaFin) {
    essais::DossierTemporaire temporaire;
    essais::DossiersDeTest dossiers{temporaire.chemin()};
    essais::HorlogeFixe horloge{100};
    {
        coque::Journal journal{dossiers, horloge};
        for (int i = 0; i < 3; ++i) {
            journal.journaliser_exterieur("langue du compte", "langue du compte : en");
        }
        // Leaving the block destroys the journal at 110, within the wait, so its destructor has to
        // write the two repeats still counted.
        horloge.regler(110);
    }
    EXPECT_EQ(lire_fichier(temporaire.chemin() / "etat" / "logs" / "bureau.log"),
              "100 langue du compte : en\n110 langue du compte : en (2 fois de plus)\n");
}

} // namespace
