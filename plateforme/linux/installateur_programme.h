// Installing an update on Linux: the package is the new program itself, written beside the
// running one and renamed over it in one step, once it shows to be a program for this machine.
// A program the package manager installed is left to it.
#pragma once

#include "coque/installateur.h"
#include "surveillance_programme.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace plateforme {

class InstallateurProgramme final : public coque::Installateur {
public:
    InstallateurProgramme(std::filesystem::path programme, std::string_view paquet);
    std::optional<std::string> mise_a_jour_par_le_systeme() const override { return systeme_; }
    void sur_remplacement(std::function<void()> remplace) override {
        surveillance_ = std::make_unique<SurveillanceProgramme>(programme_, std::move(remplace));
    }
    std::expected<void, std::string> installer(std::span<const std::uint8_t> paquet) override;

private:
    std::filesystem::path programme_;
    std::optional<std::string> systeme_;
    std::unique_ptr<SurveillanceProgramme> surveillance_;
};

} // namespace plateforme
