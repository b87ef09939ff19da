// Incoming calls: bring the window forward, ask for attention and, unless the user is already
// looking at the window, show a notification whose actions answer or refuse the call.
#include "coque/application.h"
#include "logique/pont/signal.h"
#include "logique/texte/notification.h"
#include "logique/texte/texte_journal.h"

namespace coque {

// Reached from annoncer_appel, at once or after its wait. At most one call notification is
// remembered, and it is replaced only once its successor is on screen.
void Application::afficher_notification_appel(const std::string& titre, const std::string& corps,
                                              const std::string& repondre,
                                              const std::string& refuser) {
    auto& fenetre = f_.fenetre;
    // Read before montrer_fenetre, which can itself change what these calls answer. An unknown
    // visibility or focus counts as not looking, so the notification is shown; an unknown
    // minimised state counts as not minimised and leaves the focus to decide.
    bool regarde = false;
    if (fenetre.existe() && fenetre.est_visible().value_or(false)) {
        const auto minimisee = fenetre.est_minimisee();
        regarde = !(minimisee && *minimisee) && fenetre.a_le_focus().value_or(false);
    }
    montrer_fenetre();
    (void)fenetre.demander_attention();
    if (regarde) {
        return;
    }
    const auto affichee = f_.notifications.afficher_appel(
        {logique::texte_notification(titre), logique::texte_notification(corps),
         logique::texte_notification(repondre), logique::texte_notification(refuser)});
    // On failure the id remembered earlier is kept, so masquer_notification_appel can still hide
    // that notification.
    if (!affichee) {
        journaliser_exterieur("notification d'appel impossible",
                              "notification d'appel impossible : " +
                                  logique::extrait_journal(affichee.error()));
        return;
    }
    // Hiding the old one and storing the new id is one step under the lock, so no shown
    // notification loses its id.
    etat_.notification_appel.modifier([&](std::optional<IdNotification>& memorisee) {
        if (memorisee) {
            f_.notifications.masquer(*memorisee);
        }
        memorisee = *affichee;
        journaliser_exterieur("notification d'appel affichée", "notification d'appel affichée");
    });
}

void Application::annoncer_appel(NotificationAppel appel) {
    // Zero means this call may be shown now; otherwise it is the time to wait.
    const auto attente = etat_.cadence_appels.modifier(
        [](logique::Cadence& c) { return c.accepter(instant_monotone()); });
    if (attente == std::chrono::milliseconds::zero()) {
        // Newer than any call still waiting, which is then dropped.
        etat_.appel_en_attente.modifier([](AppelEnAttente& a) { a.appel.reset(); });
        afficher_notification_appel(appel.titre, appel.corps, appel.repondre, appel.refuser);
        return;
    }
    // Only the latest call waits, with one task for it. If two calls in a row must wait, the first
    // sets programme and schedules the task; the second only replaces appel, and the task shows
    // that one.
    const bool programmer = etat_.appel_en_attente.modifier([&](AppelEnAttente& a) {
        a.appel = std::move(appel);
        return !std::exchange(a.programme, true);
    });
    if (!programmer) {
        return;
    }
    f_.executeur.apres(attente, [this] {
        f_.executeur.sur_fil_principal([this] {
            // The flag falls in the same step that takes the call, so a later one schedules its
            // own task. Nothing is left to take if the call was hidden meanwhile or a newer one
            // was shown directly.
            auto attendu = etat_.appel_en_attente.modifier([](AppelEnAttente& a) {
                a.programme = false;
                return std::exchange(a.appel, std::nullopt);
            });
            if (attendu) {
                // This display did not pass through accepter again, so it is counted here for the
                // calls that follow.
                etat_.cadence_appels.modifier(
                    [](logique::Cadence& c) { c.compter(instant_monotone()); });
                afficher_notification_appel(attendu->titre, attendu->corps, attendu->repondre,
                                            attendu->refuser);
            }
        });
    });
}

void Application::masquer_notification_appel() {
    // A task already scheduled still runs but finds no call. Its programme flag stays set until
    // then, so a new call reuses that task.
    etat_.appel_en_attente.modifier([](AppelEnAttente& a) { a.appel.reset(); });
    if (f_.fenetre.existe()) {
        (void)f_.fenetre.annuler_attention();
    }
    etat_.notification_appel.modifier([&](std::optional<IdNotification>& memorisee) {
        if (memorisee) {
            f_.notifications.masquer(*std::exchange(memorisee, std::nullopt));
        }
    });
}

void Application::activation_notification_appel(IdNotification, const std::string& argument) {
    // Whatever else a server sends for a call notification counts as a click on its body.
    const auto action = logique::action_de(argument).value_or(logique::ActionAppel::ouvrir);
    journaliser("notification : " + std::string(logique::texte_action(action)));
    agir_sur_appel(action);
}

void Application::action_commande(logique::ActionAppel action) {
    const auto texte = std::string(logique::texte_action(action));
    // Unlike a notification click, a command acts only while a call rings for commands.
    if (!sonne_pour_les_commandes(etat_.veille.lire().sonnerie)) {
        journaliser("commande : " + texte + " : aucun appel ne sonne");
        return;
    }
    journaliser("commande : " + texte);
    agir_sur_appel(action);
}

void Application::agir_sur_appel(logique::ActionAppel action) {
    // Opening leaves the call ringing, so a command can still answer it. Answering or refusing
    // ends that, and a repeated command is then turned away by action_commande.
    if (action != logique::ActionAppel::ouvrir) {
        sonnerie_sans_commandes();
    }
    masquer_notification_appel();
    montrer_fenetre();
    signaler_softphone(action);
}

std::expected<void, std::string> Application::afficher_notification(const std::string& titre,
                                                                    const std::string& corps) {
    return f_.notifications.afficher(logique::texte_notification(titre),
                                     logique::texte_notification(corps));
}

} // namespace coque
