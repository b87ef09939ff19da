// Installing an update on Linux: the package is the new program itself, written beside the
// running one and renamed over it in one step, once it shows to be a program for this machine.
#pragma once

#include "coque/installateur.h"

#include <filesystem>

namespace plateforme {

class InstallateurProgramme final : public coque::Installateur {
public:
    explicit InstallateurProgramme(std::filesystem::path programme)
        : programme_(std::move(programme)) {}
    std::expected<void, std::string> installer(std::span<const std::uint8_t> paquet) override;

private:
    std::filesystem::path programme_;
};

} // namespace plateforme
