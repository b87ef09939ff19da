// What the web view may load, what goes to the desktop, and to whom the bridge is open.
#include "coque/application.h"
#include "logique/adresse.h"
#include "logique/mailto.h"
#include "logique/pont/acces_pont.h"
#include "logique/texte/texte_journal.h"

namespace coque {
namespace {

// A mail link reaches the mail program with its message fields only (never attach=...).
std::string pour_le_bureau(const std::string& adresse) {
    const auto url = logique::analyser_url(adresse);
    return url && url->schema == "mailto" ? logique::mailto_epure(*url) : adresse;
}

} // namespace

bool Application::sur_navigation(const std::string& adresse) {
    const auto maintenant = std::max<std::int64_t>(f_.horloge.secondes_unix(), 0);
    const auto decision = etat_.navigation.modifier([&](logique::EtatNavigation& navigation) {
        return logique::decider_navigation(navigation, adresse, maintenant);
    });
    agir_sur_decision(decision, adresse);
    return decision.genre == logique::GenreDecision::autoriser;
}

void Application::sur_nouvelle_fenetre(const std::string& adresse) {
    agir_sur_decision(logique::decider_nouvelle_fenetre(adresse, page_de_l_instance()), adresse);
}

void Application::agir_sur_decision(const logique::DecisionNavigation& decision,
                                    const std::string& adresse) {
    using Genre = logique::GenreDecision;
    switch (decision.genre) {
    case Genre::autoriser:
        break;
    case Genre::ouvrir_dehors:
        if (auto ouvert = f_.ouvreur.ouvrir(pour_le_bureau(adresse)); !ouvert) {
            journaliser_exterieur("ouverture dans le navigateur impossible",
                                  "ouverture dans le navigateur impossible : " +
                                      logique::extrait_journal(ouvert.error()));
        }
        break;
    case Genre::composer:
        recevoir_lien_appel(decision.numero);
        break;
    case Genre::refuser:
        // Only the scheme: the rest of the address may carry a number or a token.
        journaliser_exterieur("navigation refusée", "navigation refusée (" +
                                                        logique::extrait_journal(decision.schema) +
                                                        ")");
        break;
    }
}

std::expected<ResultatOctroi, std::string>
Application::accorder_pont(const logique::Url& instance) {
    const auto origine = logique::origine_instance(instance);
    // The lock covers the whole grant, so two simultaneous grants cannot both register.
    const auto [resultat, nouveau] =
        etat_.origine_pont.modifier([&](std::optional<std::string>& accordee) {
            if (accordee) {
                return std::pair{*accordee == origine ? ResultatOctroi::accorde
                                                      : ResultatOctroi::autre_origine,
                                 false};
            }
            accordee = origine;
            return std::pair{ResultatOctroi::accorde, true};
        });
    if (nouveau) {
        journaliser("pont accordé à " + origine);
    }
    return resultat;
}

bool Application::permission_autorisee(const std::string& origine,
                                       const std::string& fonction) const {
    // The softphone needs the microphone and the camera; nothing else, and nobody else.
    if (fonction != "micro" && fonction != "camera") {
        return false;
    }
    const auto instance = etat_.adresse_instance.lire();
    return instance && logique::normaliser_origine(origine) == logique::origine_instance(*instance);
}

} // namespace coque
