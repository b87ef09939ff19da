// The shell's shared state: created once by start-up, alive until exit, never saved. Each member
// sits behind its own lock, held for a read, a copy or an update only: never across a file or
// network operation, nor a call that waits for another program. The call notification is
// withdrawn under its lock (a bus message sent without waiting), so that two calls never leave
// two notifications on screen; the settings are written from a copy, outside their lock, by one
// writer at a time (`ecriture_reglages`). The only nesting allowed is `reglages` before `langue`.
#pragma once

#include "coque/facilites/notifications.h"
#include "coque/verrouille.h"
#include "logique/cadence.h"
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
#include <vector>

namespace coque {

// What the softphone last reported.
struct EtatTelephone {
    std::uint32_t manques = 0;
    logique::StatutLigne ligne = logique::StatutLigne::non_connecte;
    bool en_appel = false;
    friend bool operator==(const EtatTelephone&, const EtatTelephone&) = default;
};

// A ringing call, from bureau_appel_entrant until bureau_fin_appel. Two readings end earlier,
// each on its own events: the sleep guard forgets the call when the page that reported it goes;
// --repondre and --refuser have nothing left to act on once it is answered (en_appel becomes
// true, or the shell answered or refused it).
enum class Sonnerie : std::uint8_t {
    aucune,
    sonne,
    prise,   // answered: still ringing for the sleep guard, no more for the commands
    oubliee, // its page went: still ringing for the commands, no more for the sleep guard
};

[[nodiscard]] constexpr bool sonne_pour_la_veille(Sonnerie sonnerie) {
    return sonnerie == Sonnerie::sonne || sonnerie == Sonnerie::prise;
}
[[nodiscard]] constexpr bool sonne_pour_les_commandes(Sonnerie sonnerie) {
    return sonnerie == Sonnerie::sonne || sonnerie == Sonnerie::oubliee;
}
// The ringing as it is once one reading has ended; the other one is kept.
[[nodiscard]] constexpr Sonnerie sans_la_veille(Sonnerie sonnerie) {
    return sonne_pour_les_commandes(sonnerie) ? Sonnerie::oubliee : Sonnerie::aucune;
}
[[nodiscard]] constexpr Sonnerie sans_les_commandes(Sonnerie sonnerie) {
    return sonne_pour_la_veille(sonnerie) ? Sonnerie::prise : Sonnerie::aucune;
}

// The call as the page shown now reports it, and what the desktop was asked for because of it.
struct EtatVeille {
    Sonnerie sonnerie = Sonnerie::aucune;
    bool en_appel = false;  // bureau_etat's en_appel, since the page loaded
    bool empechee = false;  // the desktop was asked to stay awake
    bool reprise = false;   // woke up during a call: the page is reloaded when it ends
    bool bus_perdu = false; // the session bus is gone: nothing is asked until the restart
};

// Who writes the settings file now, and whether a change came in meanwhile.
struct EcritureReglages {
    bool en_cours = false;
    bool a_refaire = false;
};

// The media players paused for the call in progress, to be resumed at its end. `generation`
// changes at each answer and each end, so that a late answer from the players is recognised.
struct EtatMusique {
    std::uint64_t generation = 0;
    std::vector<std::string> en_pause;
};

// Loads of the softphone that failed for want of the network, one after the other.
struct EtatHorsLigne {
    std::uint32_t echecs = 0;     // failed loads in a row; 0: the softphone is not being retried
    std::uint64_t generation = 0; // the attempt a pending timer belongs to
};

// A call notification waiting for its turn (the latest call asked), and whether a timer will show
// it.
struct AppelEnAttente {
    std::optional<NotificationAppel> appel;
    bool programme = false;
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
    // A verified update kept until no call is in progress: its version.
    Verrouille<std::optional<std::string>> mise_a_jour_en_attente;
    Verrouille<EtatVeille> veille;
    // A panel shows the tray icon: closing the window may then hide it.
    Verrouille<bool> zone_affichee{false};
    // The pace of what the page may ask at will (logique/cadence.h), and what waits its turn.
    Verrouille<logique::Cadence> cadence_appels{logique::cadence_appels};
    Verrouille<AppelEnAttente> appel_en_attente;
    Verrouille<logique::Cadence> cadence_essais_notification{logique::cadence_essais_notification};
    Verrouille<logique::Cadence> cadence_icone{logique::cadence_icone};
    Verrouille<bool> icone_programmee{false};
    Verrouille<EtatMusique> musique;
    // The missed-call count last published on the launcher's badge; none before the first.
    Verrouille<std::optional<std::uint32_t>> badge_publie;
};

} // namespace coque
