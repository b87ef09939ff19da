// Results the bridge commands hand back to the pages, as compact JSON texts with fixed key order.
#pragma once

#include "logique/texte/langue.h"
#include "logique/texte/texte_json.h"

#include <optional>
#include <string>
#include <string_view>

namespace logique {

// The name of the system this program was built for: "linux", "windows" or "macos".
[[nodiscard]] constexpr std::string_view nom_systeme() noexcept {
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "macos";
#else
    return "linux";
#endif
}

// {"version":…,"plateforme":…,"fonctions":["notification","etat","composer","demarrage","langue"]}
[[nodiscard]] std::string resultat_bureau_infos(std::string_view version,
                                                std::string_view plateforme);

// {"langue":"fr"|"en","instance":…|null,"version":…}
[[nodiscard]] std::string resultat_premier_infos(Langue langue,
                                                 std::optional<std::string_view> instance,
                                                 std::string_view version);

} // namespace logique
