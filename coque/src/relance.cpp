// Restarts the program decides on its own (a new version installed by itself or by the system,
// the session bus lost) never cut a call: they wait for its end.
#include "coque/application.h"

#include <chrono>

namespace coque {
namespace {

using namespace std::chrono_literals;
constexpr auto attente_appel = 30s;

} // namespace

void Application::hors_appel(std::function<void()> action) {
    if (etat_.telephone.lire().en_appel) {
        f_.executeur.apres(attente_appel, [this, action = std::move(action)]() mutable {
            hors_appel(std::move(action));
        });
        return;
    }
    action();
}

void Application::bus_session_perdu() {
    journaliser("bus de session perdu");
    // What was asked on that bus went with it: nothing is asked again before the restart.
    changer_appel([](EtatVeille& veille) { veille.bus_perdu = true; });
    hors_appel([this] {
        journaliser("bus de session perdu : relance");
        f_.processus.relancer();
    });
}

} // namespace coque
