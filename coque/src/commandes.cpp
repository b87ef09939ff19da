// The one command handler behind the bridge: the caller's origin is checked before anything runs,
// then the arguments are read in their fixed order, then the command acts.
#include "coque/application.h"
#include "logique/adresse.h"
#include "logique/pont/acces_pont.h"
#include "logique/pont/resultats_pont.h"
#include "logique/texte/json_strict.h"
#include "logique/texte/texte_json.h"
#include "telephone/configuration.h"

#include <algorithm>

namespace coque {
namespace {

constexpr std::string_view json_null = "null";

std::string json_booleen(bool valeur) {
    return valeur ? "true" : "false";
}
std::string json_texte(std::string_view texte) {
    return logique::json_texte_ou_null(texte);
}

} // namespace

// The order of the checks decides what a caller learns: refusal comes first, then the unknown
// name, then bad arguments. An origin with no rights gets the same refusal for a real command name
// as for an invented one.
void Application::traiter_appel(AppelPont appel) {
    const auto origine = logique::normaliser_origine(appel.origine);
    // Read once, so that both checks below judge the call against the same grant.
    const auto accordee = etat_.origine_pont.lire();
    const auto commande = logique::commande_de(appel.commande);
    // A document that may call nothing learns nothing, not even which commands exist.
    const bool appelant_connu =
        std::ranges::any_of(logique::commandes_pont, [&](const logique::DescriptionCommande& d) {
            return logique::appel_autorise(d.commande, origine, accordee);
        });
    // Two callers are refused here: one that may call nothing, and one that may call something but
    // not this command. A caller with some rights that sends an unknown name passes, and gets the
    // more precise error below.
    if (!appelant_connu || (commande && !logique::appel_autorise(*commande, origine, accordee))) {
        appel.repondre(ReponsePont::refus());
        return;
    }
    if (!commande) {
        appel.repondre(
            ReponsePont::erreur(json_texte(logique::erreur_commande_inconnue(appel.commande))));
        return;
    }
    nlohmann::json arguments; // null when the page passed none
    // Empty text is not valid JSON, so it skips the strict reader and leaves `arguments` null;
    // what null means is left to each command's own reader.
    if (!appel.arguments.empty()) {
        auto lus = logique::lire_json_strict(appel.arguments);
        if (!lus) {
            appel.repondre(ReponsePont::erreur(
                json_texte(logique::erreur_argument(appel.commande, "arguments"))));
            return;
        }
        arguments = std::move(*lus);
    }
    // The callback is moved away here, so nothing after this line may answer through `appel`.
    executer_commande(*commande, arguments, std::move(appel.repondre));
}

// Makes no origin check of its own: it relies on traiter_appel having made it. Commands that take
// arguments read them before touching any state, so a malformed call changes nothing.
void Application::executer_commande(logique::Commande commande, const nlohmann::json& arguments,
                                    std::function<void(ReponsePont)> repondre) {
    using logique::Commande;
    // Returns true when the arguments were read. On false the error has already been sent, so the
    // case must return without answering again.
    const auto erreur_ou = [&](const auto& lus) {
        if (!lus) {
            repondre(ReponsePont::erreur(json_texte(lus.error())));
        }
        return lus.has_value();
    };
    switch (commande) {
    case Commande::bureau_infos:
        repondre(ReponsePont::resultat(
            logique::resultat_bureau_infos(configuration::version, logique::nom_systeme())));
        return;
    case Commande::bureau_etat: {
        const auto lus = logique::lire_arguments_etat(arguments);
        if (!erreur_ou(lus)) {
            return;
        }
        const EtatTelephone nouvel{lus->manques, logique::statut_de(lus->ligne), lus->en_appel};
        // The comparison must come before the assignment, and both happen under one lock. Going
        // from 2 missed calls to 3 outside a call gives (true, false): the badge and icon are
        // refreshed, but no call change is signalled.
        const auto [change, appel_change] = etat_.telephone.modifier([&](EtatTelephone& telephone) {
            const auto changements =
                std::pair(telephone != nouvel, telephone.en_appel != nouvel.en_appel);
            telephone = nouvel;
            return changements;
        });
        // Acts on the transition alone: a page that repeats "not in a call" does not release
        // memory each time.
        if (appel_change) {
            changement_en_appel(nouvel.en_appel);
            if (!nouvel.en_appel) {
                f_.processus.rendre_memoire(); // the call's media is freed by now
            }
        }
        if (change) {
            // The dock with the tray: where no panel shows the tray, it is where the user looks.
            publier_badge();
            redessiner_icone();
        }
        // Runs on every report, even an unchanged one, and sets only `en_appel`; the ringing state
        // belongs to the two commands below.
        changer_appel([&](EtatVeille& veille) { veille.en_appel = lus->en_appel; });
        repondre(ReponsePont::resultat(std::string(json_null)));
        return;
    }
    case Commande::bureau_appel_entrant: {
        const auto lus = logique::lire_arguments_appel_entrant(arguments);
        if (!erreur_ou(lus)) {
            return;
        }
        changer_appel([](EtatVeille& veille) { veille.sonnerie = Sonnerie::sonne; });
        annoncer_appel({lus->titre, lus->corps, lus->repondre, lus->refuser});
        repondre(ReponsePont::resultat(std::string(json_null)));
        return;
    }
    // Undoes what bureau_appel_entrant set up. `en_appel` is not touched, because it follows the
    // page's bureau_etat reports.
    case Commande::bureau_fin_appel:
        sonnerie_sans_commandes();
        masquer_notification_appel();
        changer_appel([](EtatVeille& veille) { veille.sonnerie = Sonnerie::aucune; });
        f_.processus.rendre_memoire();
        repondre(ReponsePont::resultat(std::string(json_null)));
        return;
    case Commande::bureau_numero: {
        // Taking the number also clears it, under one lock, so two calls cannot both receive the
        // same one.
        auto numero = etat_.numero_en_attente.modifier(
            [](std::optional<std::string>& attente) { return std::exchange(attente, {}); });
        repondre(ReponsePont::resultat(logique::json_texte_ou_null(numero)));
        return;
    }
    case Commande::bureau_demarrage: {
        const auto lus = logique::lire_arguments_demarrage(arguments);
        if (!erreur_ou(lus)) {
            return;
        }
        // Without `actif` this only asks the desktop. With it, changer_demarrage ends by asking
        // the desktop again, so the page receives the registered state rather than an echo of its
        // request. The `true` marks a page's request, which merges the log lines and limits the
        // icon redraws.
        const auto etat = lus->actif ? changer_demarrage(*lus->actif, true) : demarrage_actif();
        repondre(etat ? ReponsePont::resultat(json_booleen(*etat))
                      : ReponsePont::erreur(json_texte(etat.error())));
        return;
    }
    case Commande::bureau_essai_notification: {
        const auto lus = logique::lire_arguments_essai_notification(arguments);
        if (!erreur_ou(lus)) {
            return;
        }
        // Each notification is a call on the bus: a page may not send them without end.
        const auto attente = etat_.cadence_essais_notification.modifier(
            [](logique::Cadence& c) { return c.accepter(instant_monotone()); });
        // Zero means accepted. A call that comes too early is answered with an error and dropped,
        // unlike the icon redraw, which is postponed.
        if (attente > std::chrono::milliseconds::zero()) {
            repondre(ReponsePont::erreur(json_texte("notifications trop rapprochées")));
            return;
        }
        const auto affichee = afficher_notification(lus->titre, lus->corps);
        repondre(affichee ? ReponsePont::resultat(std::string(json_null))
                          : ReponsePont::erreur(json_texte(affichee.error())));
        return;
    }
    case Commande::bureau_langue: {
        const auto lus = logique::lire_arguments_langue(arguments);
        if (!erreur_ou(lus)) {
            return;
        }
        appliquer_langue_compte(lus->langue);
        repondre(ReponsePont::resultat(std::string(json_null)));
        return;
    }
    case Commande::premier_infos: {
        // Before the portal is set up there is no address, and the page is given no origin.
        const auto instance = etat_.adresse_instance.lire();
        const auto origine =
            instance ? std::optional(logique::origine_instance(*instance)) : std::nullopt;
        repondre(ReponsePont::resultat(
            logique::resultat_premier_infos(etat_.langue.lire(), origine, configuration::version)));
        return;
    }
    case Commande::configurer_instance: {
        const auto lus = logique::lire_arguments_configurer(arguments);
        if (!erreur_ou(lus)) {
            return;
        }
        // `repondre` must not be used after this move. A bad address is answered at once,
        // otherwise the answer follows the probe, the save and the navigation. None is sent when
        // the probe is interrupted or the program relaunches for another origin.
        configurer_instance(lus->adresse, std::move(repondre)); // answers later
        return;
    }
    // The null answer does not say that the portal was reached, or even tried: essayer_softphone
    // does nothing unless the offline page is showing and a failure is recorded.
    case Commande::reessayer_portail:
        reessayer_portail();
        repondre(ReponsePont::resultat(std::string(json_null)));
        return;
    }
}

} // namespace coque
