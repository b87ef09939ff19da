// Signals to the softphone page: a DOM event carrying only the kind of action.
#include "coque/application.h"
#include "logique/texte/texte_journal.h"

namespace coque {

void Application::signaler_softphone(logique::Signal signal) {
    // Only the instance's own page hears the shell: never the first-run page or a sign-in site.
    if (!page_de_l_instance()) {
        return;
    }
    f_.fenetre.evaluer_script(logique::script_signal(signal), [this](ResultatFenetre resultat) {
        if (!resultat) {
            journaliser_exterieur("signal au softphone impossible",
                                  "signal au softphone impossible : " +
                                      logique::extrait_journal(resultat.error()));
        }
    });
}

} // namespace coque
