// Per-user folders after the XDG base directory rules: the state folder for the log, the
// configuration folder for the settings, each followed by the application identifier.
#pragma once

#include "coque/facilites/dossiers.h"

namespace plateforme {

class DossiersXdg final : public coque::Dossiers {
public:
    [[nodiscard]] std::optional<std::filesystem::path> donnees_locales() const override;
    [[nodiscard]] std::optional<std::filesystem::path> configuration() const override;
};

} // namespace plateforme
