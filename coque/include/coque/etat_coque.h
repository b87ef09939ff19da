// The shell's shared state: created once by start-up, alive until exit, never saved. Each member
// sits behind its own lock; the only nesting allowed is `reglages` before `langue`.
#pragma once

#include "coque/notifications.h"
#include "coque/verrouille.h"
#include "logique/langue.h"
#include "logique/navigation.h"
#include "logique/png.h"
#include "logique/reglages.h"
#include "logique/reprise_page.h"
#include "logique/statut_ligne.h"
#include "logique/url.h"

#include <cstdint>
#include <optional>
#include <string>

namespace coque {

// What the softphone last reported.
struct EtatTelephone {
    std::uint32_t manques = 0;
    logique::StatutLigne ligne = logique::StatutLigne::non_connecte;
    bool en_appel = false;
    friend bool operator==(const EtatTelephone&, const EtatTelephone&) = default;
};

struct EtatCoque {
    Verrouille<std::optional<logique::Url>> adresse_instance;
    Verrouille<std::optional<std::string>> numero_en_attente;
    Verrouille<std::optional<std::string>> origine_pont;
    Verrouille<logique::EtatNavigation> navigation;
    Verrouille<logique::Reglages> reglages;
    Verrouille<std::optional<logique::ImageRgba>> icone_operateur;
    Verrouille<std::optional<IdNotification>> notification_appel;
    Verrouille<EtatTelephone> telephone;
    Verrouille<logique::Langue> langue;
    Verrouille<logique::EtatReprise> reprise_page;
};

} // namespace coque
