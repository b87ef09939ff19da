// Notices when the program's file is replaced on disk while it runs, as a package manager's
// upgrade does (it renames the new file over the old one). Watches the program's folder, since a
// rename leaves the old file itself untouched, and waits for the folder to be quiet for a moment:
// the upgrade may still be writing the program's other files.
#pragma once

#include <QFileSystemWatcher>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sys/types.h>

namespace plateforme {

class SurveillanceProgramme final : public QObject {
public:
    // `remplace` is called once, on this object's thread, when `programme` is another file than
    // when the watch began.
    SurveillanceProgramme(const std::filesystem::path& programme, std::function<void()> remplace,
                          std::chrono::milliseconds calme = std::chrono::seconds(2));

private:
    void verifier();

    std::filesystem::path programme_;
    std::function<void()> remplace_;
    QFileSystemWatcher observateur_;
    QTimer calme_;
    dev_t appareil_ = 0;
    ino_t noeud_ = 0;
    bool signale_ = false;
};

} // namespace plateforme
