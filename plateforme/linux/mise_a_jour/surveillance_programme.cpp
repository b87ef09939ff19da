/*
 * Remembers the device and inode of the program's file and compares them with what the path names
 * later. Each change in the folder restarts a single-shot timer, whose expiry runs the check.
 */
#include "surveillance_programme.h"

#include "systeme/conversions.h"

#include <sys/stat.h>

namespace plateforme {

SurveillanceProgramme::SurveillanceProgramme(const std::filesystem::path& programme,
                                             std::function<void()> remplace,
                                             std::chrono::milliseconds calme)
    : programme_(programme), remplace_(std::move(remplace)) {
    struct stat etat {};
    if (::stat(programme_.c_str(), &etat) == 0) {
        appareil_ = etat.st_dev;
        noeud_ = etat.st_ino;
    }
    calme_.setSingleShot(true);
    calme_.setInterval(calme);
    connect(&calme_, &QTimer::timeout, this, [this] { verifier(); });
    connect(&observateur_, &QFileSystemWatcher::directoryChanged, this, [this] { calme_.start(); });
    observateur_.addPath(en_qstring(programme_.parent_path().string()));
}

void SurveillanceProgramme::verifier() {
    struct stat etat {};
    // A file that is missing or not yet executable may belong to an unfinished upgrade, so nothing
    // is reported and the next folder change brings another check.
    if (signale_ || ::stat(programme_.c_str(), &etat) != 0 || !S_ISREG(etat.st_mode) ||
        (etat.st_mode & S_IXUSR) == 0 || (etat.st_dev == appareil_ && etat.st_ino == noeud_)) {
        return;
    }
    // Set before the callback, so a later timer expiry cannot report twice.
    signale_ = true;
    observateur_.removePaths(observateur_.directories());
    remplace_();
}

} // namespace plateforme
