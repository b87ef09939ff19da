// Call links: the number waits in the shared state until the softphone takes it, and the page
// is told to come and get it.
#include "coque/application.h"
#include "logique/json_strict.h"
#include "logique/lien_appel.h"
#include "logique/url.h"

namespace coque {

void Application::recevoir_lien_appel(const std::string& numero) {
    journaliser("lien d'appel reçu"); // never the number itself
    etat_.numero_en_attente.ecrire(numero);
    montrer_fenetre();
    signaler_softphone(logique::Signal::composer);
}

void Application::lien_recu(const std::string& charge_json) {
    const auto charge = logique::lire_json_strict(charge_json);
    if (!charge || !charge->is_array()) {
        return;
    }
    std::vector<std::string> adresses;
    for (const auto& element : *charge) {
        if (!element.is_string()) {
            return;
        }
        const auto url = logique::analyser_url(element.get<std::string>());
        if (!url) {
            return;
        }
        adresses.push_back(logique::serialiser_url(*url));
    }
    for (const auto& adresse : adresses) {
        if (auto numero = logique::lire_lien_appel(adresse)) {
            recevoir_lien_appel(*numero);
            return;
        }
    }
}

} // namespace coque
