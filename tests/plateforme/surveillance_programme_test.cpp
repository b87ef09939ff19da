// The program's file replaced on disk as dpkg replaces it (a new file renamed over it), in a
// temporary folder, with the real inotify watch.
#include "mise_a_jour/surveillance_programme.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void ecrire_programme(const fs::path& chemin, const std::string& contenu) {
    std::ofstream(chemin) << contenu;
    fs::permissions(chemin, fs::perms::owner_all);
}

// Runs the event loop for `duree`, or until `fait` turns true.
void attendre(std::chrono::milliseconds duree, const std::function<bool()>& fait) {
    QElapsedTimer chrono;
    chrono.start();
    while (chrono.elapsed() < duree.count() && !fait()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

TEST(SurveillanceProgramme, SeulUnAutreFichierALaPlaceDuProgramme) {
    const QTemporaryDir temporaire;
    const fs::path dossier = temporaire.path().toStdString();
    const auto programme = dossier / "telephone-bureau";
    ecrire_programme(programme, "version 1");
    int remplacements = 0;
    const plateforme::SurveillanceProgramme surveillance(
        programme, [&] { ++remplacements; }, 100ms);

    // Other files of the folder come and go, the program's own file is rewritten in place
    // (same file): nothing to restart into.
    ecrire_programme(dossier / "autre-programme", "autre");
    fs::remove(dossier / "autre-programme");
    std::ofstream(programme, std::ios::app) << "+";
    attendre(500ms, [&] { return remplacements > 0; });
    EXPECT_EQ(remplacements, 0);

    // What dpkg does: the new file beside, then renamed over the program; not yet executable
    // is not a program yet.
    ecrire_programme(dossier / "telephone-bureau.dpkg-new", "version 2");
    fs::permissions(dossier / "telephone-bureau.dpkg-new", fs::perms::owner_read);
    fs::rename(dossier / "telephone-bureau.dpkg-new", programme);
    attendre(500ms, [&] { return remplacements > 0; });
    EXPECT_EQ(remplacements, 0);
    fs::permissions(programme, fs::perms::owner_all);
    ecrire_programme(dossier / "telephone-bureau.dpkg-tmp", "fin du déballage");
    attendre(5s, [&] { return remplacements > 0; });
    EXPECT_EQ(remplacements, 1);

    // Said once: the program restarts on the first notice.
    ecrire_programme(dossier / "telephone-bureau.dpkg-new", "version 3");
    fs::rename(dossier / "telephone-bureau.dpkg-new", programme);
    attendre(500ms, [] { return false; });
    EXPECT_EQ(remplacements, 1);
}

} // namespace
