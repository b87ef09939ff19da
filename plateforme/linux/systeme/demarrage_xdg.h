// Launch at sign-in as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/<identifier>.desktop
// ($HOME/.config when XDG_CONFIG_HOME is unset or relative), running the program with
// --minimise. The desktop holds the state: the file is read at every question.
#pragma once

#include "coque/facilites/demarrage_session.h"
#include "coque/facilites/langues.h"
#include "coque/facilites/ouvreur.h"
#include "coque/facilites/processus.h"

#include <filesystem>

namespace plateforme {

class DemarrageXdg final : public coque::DemarrageSession {
public:
    // `programme`: the running program's absolute path.
    explicit DemarrageXdg(std::filesystem::path programme);

    [[nodiscard]] std::expected<bool, std::string> actif() const override;
    [[nodiscard]] std::expected<void, std::string> changer(bool actif) override;

    // Where the entry lies, or an error when no configuration folder can be found.
    [[nodiscard]] static std::expected<std::filesystem::path, std::string> chemin_entree();

private:
    std::filesystem::path programme_;
};

} // namespace plateforme
