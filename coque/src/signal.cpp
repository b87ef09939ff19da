// Signals to the softphone page: a DOM event carrying only the kind of action.
#include "coque/application.h"
#include "logique/adresse.h"
#include "logique/url.h"

namespace coque {

void Application::signaler_softphone(logique::Signal signal) {
    if (!f_.fenetre.existe()) {
        return;
    }
    const auto adresse = f_.fenetre.adresse_courante();
    if (!adresse) {
        return;
    }
    const auto instance = etat_.adresse_instance.lire();
    if (!instance) {
        return;
    }
    // Only the instance's own page hears the shell: never the first-run page or a sign-in site.
    const auto page = logique::analyser_url(*adresse);
    if (!page || !logique::meme_origine(*page, *instance)) {
        return;
    }
    f_.fenetre.evaluer_script(logique::script_signal(signal), [this](ResultatFenetre resultat) {
        if (!resultat) {
            journaliser("signal au softphone impossible : " + resultat.error());
        }
    });
}

} // namespace coque
