/*
 * Drives a real coque::Journal against a temporary folder and a clock stopped at one second, then
 * reads the log file back and compares its bytes. Each call to journaliser should append one line
 * made of the time, a space, the escaped message and a newline. The tests cover the size bound
 * that empties the file, folders or files that are missing or cannot be created, and several
 * threads writing through one shared Journal.
 */
#include "coque/journal.h"
#include "dossier_temporaire.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using essais::lire_fichier;

class JournalTest : public ::testing::Test {
protected:
    essais::DossierTemporaire temporaire;
    // Members are initialised in declaration order: the folders and the log path are built from
    // temporaire, and journal from dossiers and horloge, so this order has to stay.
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
    // Newline, carriage return and escape come out as visible text (\n, \r, \x1b), so the only
    // real line break is the final one.
    EXPECT_EQ(lire_fichier(fichier), "1765843200 a\\n1765843200 quitter\\r\\x1b[2K\n");
}

TEST_F(JournalTest, BorneDeTaille) {
    const struct {
        std::size_t taille_avant;
        // The bound is 524288 bytes and is tested before the append, strictly: a file of exactly
        // 524288 still gets its line, one of 524289 is emptied first.
        bool vide;
    } cas[] = {{0, false}, {524287, false}, {524288, false}, {524289, true}, {700000, true}};
    for (const auto& c : cas) {
        essais::ecrire_fichier(fichier, std::string(c.taille_avant, 'x'));
        journal.journaliser("ligne");
        const auto contenu = lire_fichier(fichier);
        if (c.vide) {
            EXPECT_EQ(contenu, "1765843200 ligne\n") << c.taille_avant;
        } else {
            // 17 is the whole added line: 10 digits, a space, the 5 letters of "ligne" and the
            // newline.
            EXPECT_EQ(contenu.size(), c.taille_avant + 17) << c.taille_avant;
            EXPECT_TRUE(contenu.ends_with("1765843200 ligne\n"));
        }
    }
}

TEST_F(JournalTest, AuDessusDeLaBorneApresUnAjoutLeFichierEstVideAuSuivant) {
    essais::ecrire_fichier(fichier, std::string(524288, 'x'));
    // This line adds 14 bytes to a file exactly at the bound, leaving 524302, so the next call
    // finds it too large and starts again.
    journal.journaliser("un");
    journal.journaliser("deux");
    EXPECT_EQ(lire_fichier(fichier), "1765843200 deux\n");
}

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

TEST(Journal, SansDossierRevientSansBruit) {
    essais::DossiersDeTest sans_dossier{std::nullopt};
    essais::HorlogeFixe horloge{1};
    // There is nothing to read back here; the test passes if the call returns without throwing or
    // crashing.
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
    for (auto& t : threads) {
        t.join();
    }
    std::istringstream contenu(lire_fichier(fichier));
    int total = 0;
    for (std::string ligne; std::getline(contenu, ligne); ++total) {
        // 11 is the 10-digit time plus the space before the 300 letters; two lines run together,
        // or one cut short, would change the size.
        ASSERT_EQ(ligne.size(), 11u + 300u) << ligne.substr(0, 40);
        // Each thread repeats its own letter, so a second letter after the prefix means two writes
        // were mixed.
        ASSERT_EQ(std::set<char>(ligne.begin() + 11, ligne.end()).size(), 1u);
    }
    EXPECT_EQ(total, fils * lignes_par_fil);
}

} // namespace
