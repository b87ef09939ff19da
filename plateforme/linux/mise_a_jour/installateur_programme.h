// Installing an update on Linux. A per-user installation takes the release archive as a new
// version beside the running one, and the running version's watcher (telephone-bureau-bascule)
// switches to it once this process has ended, keeping the previous version until the new one
// has started. The system's package manager updates the other installations.
#pragma once

#include "coque/facilites/installateur.h"
#include "installation_utilisateur.h"
#include "surveillance_programme.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace plateforme {

class InstallateurProgramme final : public coque::Installateur {
public:
    // `arguments_relance`: what the new version is started with (see arguments_de_relance).
    InstallateurProgramme(std::filesystem::path programme, std::string_view paquet,
                          std::vector<std::string> arguments_relance);
    // Found at the first call, not at construction: dpkg's file lists are read then, and that
    // waits until the first page is on its way.
    coque::Installation installation() const override;
    std::optional<std::string> version_ecartee() const override { return ecartee_; }
    void sur_remplacement(std::function<void()> remplace) override {
        surveillance_ = std::make_unique<SurveillanceProgramme>(programme_, std::move(remplace));
    }
    std::expected<void, std::string> installer(const std::filesystem::path& paquet,
                                               const std::string& version) override;

private:
    std::filesystem::path programme_;
    std::vector<std::string> arguments_relance_;
    std::optional<InstallationUtilisateur> utilisateur_;
    std::string paquet_;
    mutable std::once_flag installation_lue_;
    mutable coque::Installation installation_;
    std::optional<std::string> ecartee_;
    std::unique_ptr<SurveillanceProgramme> surveillance_;
};

} // namespace plateforme
