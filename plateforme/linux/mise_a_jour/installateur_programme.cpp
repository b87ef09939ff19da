/*
 * Installs an update in a per-user installation: the archive is unpacked as a new version folder,
 * then a separate watcher process is started to handle the switch. The installation found at
 * construction supplies the root and running version used throughout. The kind of installation,
 * which needs dpkg's lists, is worked out only when asked for.
 */
#include "installateur_programme.h"

#include "deballage.h"
#include "genre_installation.h"
#include "systeme/conversions.h"

#include <QProcess>
#include <unistd.h>

namespace plateforme {

InstallateurProgramme::InstallateurProgramme(std::filesystem::path programme,
                                             std::string_view paquet,
                                             std::vector<std::string> arguments_relance)
    : programme_(std::move(programme)), arguments_relance_(std::move(arguments_relance)),
      utilisateur_(installation_utilisateur(programme_)), paquet_(paquet) {
    if (utilisateur_) {
        ecartee_ = lire_version_ecartee(utilisateur_->racine);
    }
}

coque::Installation InstallateurProgramme::installation() const {
    // Reading dpkg's lists is slow, so it happens once, at the first call; threads calling
    // meanwhile wait for that result, and later calls reuse it.
    std::call_once(installation_lue_,
                   [this] { installation_ = genre_installation(programme_, paquet_); });
    return installation_;
}

// Success means that the new version is unpacked and the watcher started, not that the switch has
// taken place.
std::expected<void, std::string>
InstallateurProgramme::installer(const std::filesystem::path& paquet, const std::string& version) {
    const auto& installation = utilisateur_;
    if (!installation) {
        return std::unexpected("installation impossible : " + this->installation().raison);
    }
    const auto nom = programme_.filename().string();
    if (auto deballee = deballer_version(paquet, installation->racine, version, nom); !deballee) {
        return std::unexpected("installation impossible : " + deballee.error());
    }
    // The running version's watcher decides, not the new one's: it is known to work here.
    const auto surveillant = dossier_version(installation->racine, installation->version) /
                             std::string(disposition::chemin_bascule);
    // The order is a contract with the watcher: root, running version, new version, program name,
    // this process's id, then the relaunch arguments, which go last because their number varies.
    QStringList arguments{en_qstring(installation->racine.string()),
                          en_qstring(installation->version), en_qstring(version), en_qstring(nom),
                          QString::number(::getpid())};
    for (const auto& argument : arguments_relance_) {
        arguments << en_qstring(argument);
    }
    // Detached, so the watcher can outlive this process. If it does not start, nothing would
    // switch to the new version, so its folder is removed again.
    if (!QProcess::startDetached(en_qstring(surveillant.string()), arguments)) {
        std::error_code ignoree;
        std::filesystem::remove_all(dossier_version(installation->racine, version), ignoree);
        return std::unexpected("installation impossible : " + surveillant.string() +
                               " ne démarre pas");
    }
    return {};
}

} // namespace plateforme
