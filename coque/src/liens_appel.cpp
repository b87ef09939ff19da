// Call links: the number waits in the shared state until the softphone takes it, and the page
// is told to come and get it.
#include "coque/application.h"
#include "logique/lien_appel.h"
#include "logique/url/url.h"

namespace coque {

void Application::recevoir_lien_appel(const std::string& numero) {
    journaliser("lien d'appel reçu"); // never the number itself
    etat_.numero_en_attente.ecrire(numero);
    montrer_fenetre();
    signaler_softphone(logique::Composer{});
}

void Application::lien_recu(const std::vector<std::string>& liens) {
    // Every address must read; the first call link among them is dialled.
    std::vector<std::string> adresses;
    for (const auto& lien : liens) {
        const auto url = logique::analyser_url(lien);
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
