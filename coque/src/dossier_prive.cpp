/*
 * Creates an owner-only folder under a random name, fills it with new files, then either moves it
 * to a lasting place or deletes it. The folder lives as long as the shared pointer returned by
 * creer, and the destructor removes it with its contents unless garder has succeeded.
 */
#include "coque/dossier_prive.h"

#include <QFile>
#include <QTemporaryDir>

namespace coque {

namespace fs = std::filesystem;

std::expected<std::shared_ptr<DossierPrive>, std::string>
DossierPrive::creer(const fs::path& parent, std::string_view prefixe) {
    std::error_code erreur;
    // True only when the folder was created by this call, so the permissions of an existing parent
    // are left alone.
    if (fs::create_directories(parent, erreur)) {
        fs::permissions(parent, fs::perms::owner_all, erreur);
    }
    if (erreur) {
        return std::unexpected("cannot create " + parent.string() + ": " + erreur.message());
    }
    // QTemporaryDir makes it owner-only (0700) under a name nobody can guess.
    QTemporaryDir dossier(QString::fromStdString((parent / std::string(prefixe)).string()) +
                          QStringLiteral("XXXXXX"));
    if (!dossier.isValid()) {
        return std::unexpected("cannot create a folder in " + parent.string() + ": " +
                               dossier.errorString().toStdString());
    }
    // Otherwise QTemporaryDir would delete the folder when this function returns; from here
    // DossierPrive is responsible for it.
    dossier.setAutoRemove(false);
    return std::shared_ptr<DossierPrive>(new DossierPrive(dossier.path().toStdString()));
}

DossierPrive::~DossierPrive() {
    if (!garde_) {
        std::error_code ignoree;
        fs::remove_all(chemin_, ignoree);
    }
}

std::expected<void, std::string> DossierPrive::ecrire(std::string_view nom,
                                                      std::string_view contenu) const {
    QFile fichier(QString::fromStdString((chemin_ / std::string(nom)).string()));
    // NewOnly makes the open fail if the name exists, so a file is never overwritten. A short
    // write counts as a failure, and the flush brings out errors that buffering would hide, such
    // as a full disk.
    if (!fichier.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        fichier.write(contenu.data(), static_cast<qint64>(contenu.size())) !=
            static_cast<qint64>(contenu.size()) ||
        !fichier.flush()) {
        return std::unexpected("cannot write " + fichier.fileName().toStdString() + ": " +
                               fichier.errorString().toStdString());
    }
    return {};
}

std::expected<void, std::string> DossierPrive::garder(const fs::path& cible) {
    std::error_code erreur;
    // The target is cleared first because a rename cannot replace a folder that has contents.
    fs::remove_all(cible, erreur);
    fs::rename(chemin_, cible, erreur);
    if (erreur) {
        return std::unexpected("cannot keep " + cible.string() + ": " + erreur.message());
    }
    // Set only after the move succeeded: after a failed one, the destructor still deletes the
    // temporary folder.
    chemin_ = cible;
    garde_ = true;
    return {};
}

} // namespace coque
