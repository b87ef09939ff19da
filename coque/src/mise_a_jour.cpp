// Self-update: the periodic checks.
#include "coque/application.h"

namespace coque {

void Application::demarrer_mises_a_jour() {
    // The update facility is not part of this build yet: no check is scheduled.
}

} // namespace coque
