// Launch at sign-in: the desktop holds the registration; the program asks it every time.
#include "coque/application.h"
#include "logique/texte/texte_journal.h"

namespace coque {

std::expected<bool, std::string> Application::demarrage_actif() const {
    return f_.demarrage.actif();
}

std::expected<bool, std::string> Application::changer_demarrage(bool actif, bool par_la_page) {
    // A page may toggle it at will: its lines are merged, one kind per outcome.
    const auto journal = [&](std::string_view genre, const std::string& texte) {
        par_la_page ? journaliser_exterieur(genre, texte) : journaliser(texte);
    };
    if (auto change = f_.demarrage.changer(actif); !change) {
        journal("lancement à l'ouverture de session : erreur",
                "lancement à l'ouverture de session : " + logique::extrait_journal(change.error()));
        return std::unexpected(change.error());
    }
    const std::string ligne =
        std::string("lancement à l'ouverture de session : ") + (actif ? "oui" : "non");
    journal(ligne, ligne);
    par_la_page ? redessiner_icone() : rafraichir_icone();
    return demarrage_actif();
}

} // namespace coque
