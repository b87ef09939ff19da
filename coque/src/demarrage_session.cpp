// Launch at sign-in: the desktop holds the registration; the program asks it every time.
#include "coque/application.h"
#include "logique/texte/texte_journal.h"

namespace coque {

std::expected<bool, std::string> Application::demarrage_actif() const {
    return f_.demarrage.actif();
}

std::expected<bool, std::string> Application::changer_demarrage(bool actif) {
    if (auto change = f_.demarrage.changer(actif); !change) {
        journaliser("lancement à l'ouverture de session : " +
                    logique::extrait_journal(change.error()));
        return std::unexpected(change.error());
    }
    journaliser(std::string("lancement à l'ouverture de session : ") + (actif ? "oui" : "non"));
    rafraichir_icone();
    return demarrage_actif();
}

} // namespace coque
