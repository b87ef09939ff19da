#include "dossiers_xdg.h"

#include "telephone/configuration.h"

#include <cstdlib>
#include <string>

namespace plateforme {
namespace {

// $<variable> when it is an absolute path (relative values are invalid and ignored), else
// $HOME/<defaut>; absent when neither gives a folder.
std::optional<std::filesystem::path> dossier_xdg(const char* variable, const char* defaut) {
    if (const char* valeur = std::getenv(variable); valeur && valeur[0] == '/') {
        return std::filesystem::path(valeur) / std::string(configuration::identifiant);
    }
    const char* maison = std::getenv("HOME");
    if (!maison || maison[0] != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(maison) / defaut / std::string(configuration::identifiant);
}

} // namespace

std::optional<std::filesystem::path> DossiersXdg::donnees_locales() const {
    return dossier_xdg("XDG_STATE_HOME", ".local/state");
}

std::optional<std::filesystem::path> DossiersXdg::configuration() const {
    return dossier_xdg("XDG_CONFIG_HOME", ".config");
}

} // namespace plateforme
