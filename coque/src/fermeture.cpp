// Closing the window hides it: the phone keeps running in the notification area, and the first
// close ever explains where it went.
#include "coque/application.h"
#include "logique/notification.h"
#include "logique/texte_journal.h"
#include "logique/textes.h"

namespace coque {

void Application::fermeture_demandee() {
    (void)f_.fenetre.cacher();
    expliquer_fermeture();
}

void Application::expliquer_fermeture() {
    // Set and tested under one lock, so that the explanation is shown once.
    const auto titre =
        etat_.reglages.modifier([this](logique::Reglages& reglages) -> std::optional<std::string> {
            if (reglages.fermeture_expliquee) {
                return std::nullopt;
            }
            reglages.fermeture_expliquee = true;
            return nom_affiche_sous_verrou(reglages);
        });
    if (!titre) {
        return;
    }
    if (auto ecrit = sauver_reglages(); !ecrit) {
        journaliser("réglages non enregistrés : " + ecrit.error());
    }
    // The French sentence is longer than the bound for the pages' texts: ours is never cut.
    const auto corps = logique::texte_notification(
        logique::texte_explication_fermeture(etat_.langue.lire()), std::string::npos);
    if (auto affichee = f_.notifications.afficher(logique::texte_notification(*titre), corps);
        !affichee) {
        journaliser("notification impossible : " + logique::extrait_journal(affichee.error()));
    }
}

} // namespace coque
