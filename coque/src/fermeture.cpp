// Closing the window hides it: the phone keeps running in the notification area, and the first
// close ever explains where it went. Without a panel that shows the icon (GNOME without an
// extension), a hidden window could only come back by launching the program again: it is
// minimised instead, and stays in the dock or task bar.
#include "coque/application.h"
#include "logique/texte/catalogue.h"
#include "logique/texte/notification.h"
#include "logique/texte/texte_journal.h"

#include <utility>

namespace coque {

void Application::fermeture_demandee() {
    const bool zone = etat_.zone_affichee.lire();
    (void)(zone ? f_.fenetre.cacher() : f_.fenetre.minimiser());
    expliquer_fermeture(zone);
    f_.processus.rendre_memoire();
}

void Application::affichage_zone(bool affichee) {
    if (etat_.zone_affichee.modifier(
            [affichee](bool& actuelle) { return std::exchange(actuelle, affichee) != affichee; })) {
        journaliser(affichee ? "zone de notification affichée" : "zone de notification absente");
    }
    // Without a panel, a hidden window (started with --minimise, or hidden in a panel that has
    // gone) could not be found again: it goes to the dock or task bar.
    if (!affichee && f_.fenetre.existe() && f_.fenetre.est_visible() == false) {
        (void)f_.fenetre.minimiser();
    }
}

void Application::expliquer_fermeture(bool zone_affichee) {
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
        logique::texte_explication_fermeture(etat_.langue.lire(), zone_affichee),
        std::string::npos);
    if (auto affichee = f_.notifications.afficher(logique::texte_notification(*titre), corps);
        !affichee) {
        journaliser("notification impossible : " + logique::extrait_journal(affichee.error()));
    }
}

} // namespace coque
