// The shell's shared state: created once by start-up, alive until exit, never saved. Each member
// sits behind its own lock, held for a read, a copy or an update only: never across a file or
// network operation. The only nesting allowed is `reglages` before `langue`.
#pragma once

#include "coque/notifications.h"
#include "coque/verrouille.h"
#include "logique/image/png.h"
#include "logique/navigation.h"
#include "logique/reglages.h"
#include "logique/reprise_page.h"
#include "logique/statut_ligne.h"
#include "logique/texte/langue.h"
#include "logique/url/url.h"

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

// Who writes the settings file now, and whether a change came in meanwhile.
struct EcritureReglages {
    bool en_cours = false;
    bool a_refaire = false;
};

// Loads of the softphone that failed for want of the network, one after the other.
struct EtatHorsLigne {
    std::uint32_t echecs = 0;     // failed loads in a row; 0: the softphone is not being retried
    std::uint64_t generation = 0; // the attempt a pending timer belongs to
};

struct EtatCoque {
    Verrouille<std::optional<logique::Url>> adresse_instance;
    Verrouille<std::optional<std::string>> numero_en_attente;
    Verrouille<std::optional<std::string>> origine_pont;
    Verrouille<logique::EtatNavigation> navigation;
    // A call link's question is on screen: another one is refused meanwhile.
    Verrouille<bool> question_appel{false};
    Verrouille<logique::Reglages> reglages;
    // The operator's icon at each tray size (logique::images_zone); empty when there is none.
    Verrouille<std::vector<logique::ImageRgba>> images_operateur;
    Verrouille<std::optional<IdNotification>> notification_appel;
    Verrouille<EtatTelephone> telephone;
    Verrouille<logique::Langue> langue;
    Verrouille<logique::EtatReprise> reprise_page;
    Verrouille<EcritureReglages> ecriture_reglages;
    Verrouille<EtatHorsLigne> hors_ligne;
    // A panel shows the tray icon: closing the window may then hide it.
    Verrouille<bool> zone_affichee{false};
};

} // namespace coque
