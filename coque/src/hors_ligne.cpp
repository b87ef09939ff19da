// The portal out of reach: the local page that says so, and the attempts to load the softphone.
#include "logique/hors_ligne.h"

#include "coque/application.h"
#include "logique/adresse.h"
#include "logique/pont/acces_pont.h"
#include "logique/pont/origines_coque.h"

namespace coque {
namespace {

// Whether `adresse` is a page of the portal's origin.
bool du_portail(const std::string& adresse, const std::optional<logique::Url>& instance) {
    return instance && logique::normaliser_origine(adresse) == logique::origine_instance(*instance);
}

} // namespace

void Application::chargement_impossible(const std::string& adresse) {
    premier_chargement_fini();
    const auto instance = etat_.adresse_instance.lire();
    if (!du_portail(adresse, instance)) {
        return;
    }
    if (!echec_vu_.exchange(true) && premier_echec_) {
        f_.executeur.sur_fil_principal(premier_echec_);
    }
    const auto [echecs, generation] = etat_.hors_ligne.modifier([](EtatHorsLigne& etat) {
        ++etat.echecs;
        return std::pair{etat.echecs, ++etat.generation};
    });
    const auto delai = logique::delai_nouvel_essai(echecs);
    const auto prochain = f_.horloge.secondes_unix() + delai.count();
    const auto origine = logique::origine_instance(*instance);
    if (echecs == 1) {
        journaliser("portail injoignable : " + origine);
    }
    // After the current event: the failed load is still being reported.
    f_.executeur.sur_fil_principal(
        [this, page = logique::adresse_page_hors_ligne(etat_.langue.lire(), origine, prochain)] {
            (void)f_.fenetre.naviguer(page);
        });
    // The timer runs on a worker; the window is the UI thread's.
    f_.executeur.apres(delai, [this, generation] {
        f_.executeur.sur_fil_principal([this, generation] { essayer_softphone(generation); });
    });
}

void Application::chargement_reussi(const std::string& adresse) {
    premier_chargement_fini();
    if (!du_portail(adresse, etat_.adresse_instance.lire())) {
        return;
    }
    const auto echecs = etat_.hors_ligne.modifier([](EtatHorsLigne& etat) {
        ++etat.generation; // a timer still pending finds nothing to do
        return std::exchange(etat.echecs, 0U);
    });
    if (echecs > 0) {
        journaliser("portail de nouveau joignable");
    }
}

void Application::reessayer_portail() {
    essayer_softphone(etat_.hors_ligne.lire().generation);
}

void Application::reseau_retrouve() {
    const auto etat = etat_.hors_ligne.lire();
    if (etat.echecs > 0) {
        journaliser("réseau retrouvé : nouvel essai du portail");
        essayer_softphone(etat.generation);
    }
}

void Application::essayer_softphone(std::uint64_t generation) {
    // Only from the page that announced it: the user may have gone to the first-run page since.
    const auto courante = f_.fenetre.adresse_courante();
    if (!courante || !courante->starts_with(logique::origines_coque::page_hors_ligne)) {
        return;
    }
    // Only the latest failure's attempt runs: the button or the network may have come first.
    const bool a_faire = etat_.hors_ligne.modifier([generation](EtatHorsLigne& etat) {
        if (etat.echecs == 0 || etat.generation != generation) {
            return false;
        }
        ++etat.generation;
        return true;
    });
    const auto instance = etat_.adresse_instance.lire();
    if (a_faire && instance) {
        (void)f_.fenetre.naviguer(logique::adresse_softphone(*instance));
    }
}

} // namespace coque
