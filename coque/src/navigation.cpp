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

// One line per kind of refusal; only the scheme of the address, whose rest may carry a number
// or a token.
std::string ligne_refus(const logique::DecisionNavigation& decision) {
    using logique::Refus;
    switch (decision.refus) {
    case Refus::schema:
        return "navigation refusée (" + logique::extrait_journal(decision.schema) + ")";
    case Refus::appel_sans_clic:
        return "lien d'appel refusé : sans clic";
    case Refus::appel_hors_instance:
        return "lien d'appel refusé : page hors de l'instance";
    case Refus::sortie_sans_clic:
        return "ouverture dans le navigateur refusée : sans clic";
    case Refus::sortie_hors_instance:
        return "ouverture dans le navigateur refusée : page hors de l'instance";
    case Refus::sortie_trop_tot:
        return "ouverture dans le navigateur refusée : trop rapprochée";
    }
    return "navigation refusée";
}

} // namespace

void Application::clic_signale(const ClicSignale& clic) {
    const auto maintenant = f_.horloge.millisecondes_monotones();
    etat_.navigation.modifier([&](logique::EtatNavigation& navigation) {
        logique::noter_clic(navigation, clic.adresse,
                            {logique::normaliser_origine(clic.origine), clic.document_haut},
                            maintenant);
    });
}

bool Application::sur_navigation(const DemandeNavigation& demande) {
    const auto maintenant = std::max<std::int64_t>(f_.horloge.secondes_unix(), 0);
    const auto instant = f_.horloge.millisecondes_monotones();
    const auto page = page_haute();
    const auto decision = etat_.navigation.modifier([&](logique::EtatNavigation& navigation) {
        const logique::ContexteNavigation contexte{
            page, demande.cadre_principal, demande.redirection,
            logique::prendre_clic(navigation, demande.adresse, instant)};
        auto d = logique::decider_navigation(navigation, demande.adresse, contexte, maintenant);
        logique::limiter_sorties(navigation, d, instant);
        return d;
    });
    agir_sur_decision(decision, demande.adresse);
    return decision.genre == logique::GenreDecision::autoriser;
}

void Application::sur_nouvelle_fenetre(const std::string& adresse) {
    const auto instant = f_.horloge.millisecondes_monotones();
    const auto page = page_haute();
    const auto decision = etat_.navigation.modifier([&](logique::EtatNavigation& navigation) {
        const logique::ContexteNavigation contexte{
            page, true, false, logique::prendre_clic(navigation, adresse, instant)};
        auto d = logique::decider_nouvelle_fenetre(navigation, adresse, contexte);
        logique::limiter_sorties(navigation, d, instant);
        return d;
    });
    agir_sur_decision(decision, adresse);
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
    case Genre::confirmer:
        confirmer_lien_appel(decision.numero);
        break;
    case Genre::refuser: {
        // Only the scheme of a refused address: the rest may carry a number or a token. Each
        // kind of refusal is merged apart, the page being able to repeat it at will.
        const auto ligne = ligne_refus(decision);
        journaliser_exterieur(decision.refus == logique::Refus::schema ? "navigation refusée"
                                                                       : std::string_view(ligne),
                              ligne);
        break;
    }
    }
}

void Application::confirmer_lien_appel(const std::string& numero) {
    // One question at a time: a frame cannot stack them up under the user's pointer.
    const bool deja =
        etat_.question_appel.modifier([](bool& ouverte) { return std::exchange(ouverte, true); });
    if (deja) {
        journaliser_exterieur("lien d'appel refusé : question déjà posée",
                              "lien d'appel refusé : question déjà posée");
        return;
    }
    journaliser("lien d'appel d'un cadre : question posée");
    const auto textes = logique::textes_confirmation_appel(etat_.langue.lire());
    f_.confirmation.confirmer_appel(textes, numero, [this, numero](bool appeler) {
        etat_.question_appel.ecrire(false);
        if (!appeler) {
            journaliser("lien d'appel annulé");
            return;
        }
        // The page may have changed while the question was on screen.
        if (!page_de_l_instance()) {
            journaliser("lien d'appel refusé : page hors de l'instance");
            return;
        }
        recevoir_lien_appel(numero);
    });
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
