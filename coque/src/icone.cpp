// The notification-area icon: image with its status dot, tooltip and menu, always rebuilt from
// the shared state, and what its menu entries do.
#include "coque/application.h"
#include "logique/image/pastille.h"
#include "logique/pont/origines_coque.h"
#include "logique/texte/catalogue.h"

namespace coque {

// May run on a worker, since enregistrer_instance changes the launch at sign-in there and that
// refreshes the icon. The caller must hold none of the locks read below. The values are read one
// after the other, so an update made in between can show in part until the next refresh.
ApparenceIcone Application::apparence_icone() const {
    // One lock at a time, each released before the next is taken.
    const auto langue = etat_.langue.lire();
    const auto telephone = etat_.telephone.lire();
    const bool instance_presente = etat_.adresse_instance.lire().has_value();
    const auto marque =
        etat_.reglages.consulter([](const logique::Reglages& reglages) { return reglages.marque; });
    // A copy of the shared images, so their pixels can be moved out below without emptying the
    // state.
    auto operateur = etat_.images_operateur.lire();

    ApparenceIcone apparence;
    if (!operateur.empty()) {
        for (auto& image : operateur) {
            apparence.images.push_back({image.largeur, image.hauteur, std::move(image.pixels)});
        }
    } else {
        // No operator picture is stored: the program's own icons are copied, and the dot is drawn
        // on the copy.
        apparence.images = f_.icones_application;
    }
    // Always on fresh copies of the sources: drawing twice would thicken the dot's edge.
    for (auto& image : apparence.images) {
        logique::dessiner_pastille(image.pixels, image.largeur, image.hauteur, telephone.ligne);
    }

    // The tooltip and the labels are built from this one snapshot, so they agree on the missed
    // calls and the language.
    const logique::InstantaneIcone instantane{marque, instance_presente, telephone.ligne,
                                              telephone.manques, langue};
    apparence.infobulle = logique::texte_infobulle(instantane);

    using Genre = LigneMenu::Genre;
    using logique::EntreeMenu::demarrage, logique::EntreeMenu::manques;
    // Enabled and unchecked by default; the callers alter the two exceptions. The id written here
    // is the one menu_choisi turns back into an entry.
    const auto entree = [&](logique::EntreeMenu e, Genre genre = Genre::simple) {
        return LigneMenu{genre, std::string(logique::id_entree(e)),
                         logique::libelle_entree(instantane, e), true, false};
    };
    const LigneMenu separateur{Genre::separateur, "", "", true, false};
    auto statut = entree(logique::EntreeMenu::statut);
    statut.actif = false; // never clickable
    apparence.menu.push_back(std::move(statut));
    // With no missed call the menu has seven lines, separators included; with one or more it has
    // eight.
    if (telephone.manques > 0) {
        apparence.menu.push_back(entree(manques));
    }
    auto lancement = entree(demarrage, Genre::case_a_cocher);
    // A state that cannot be read is shown as unchecked.
    lancement.coche = demarrage_actif().value_or(false);
    apparence.menu.insert(apparence.menu.end(),
                          {separateur, entree(logique::EntreeMenu::ouvrir), std::move(lancement),
                           entree(logique::EntreeMenu::portail), separateur,
                           entree(logique::EntreeMenu::quitter)});
    return apparence;
}

// Does nothing until the icon exists, so state may change earlier in start-up; creer is given the
// appearance of that moment.
void Application::rafraichir_icone() {
    if (!f_.zone.existe()) {
        return;
    }
    f_.zone.appliquer(apparence_icone());
}

void Application::redessiner_icone() {
    const auto attente = etat_.cadence_icone.modifier(
        [](logique::Cadence& c) { return c.accepter(instant_monotone()); });
    if (attente == std::chrono::milliseconds::zero()) {
        rafraichir_icone();
        return;
    }
    if (etat_.icone_programmee.modifier([](bool& p) { return std::exchange(p, true); })) {
        return; // the redraw to come reads the state then
    }
    f_.executeur.apres(attente, [this] {
        etat_.icone_programmee.ecrire(false);
        etat_.cadence_icone.modifier([](logique::Cadence& c) { c.compter(instant_monotone()); });
        rafraichir_icone();
    });
}

void Application::publier_badge() {
    // On the UI thread, the only one that changes the count: two publications never cross.
    const auto manques = etat_.telephone.lire().manques;
    const bool change = etat_.badge_publie.modifier([&](std::optional<std::uint32_t>& publie) {
        return std::exchange(publie, manques) != manques;
    });
    if (change) {
        f_.badge.publier(manques, manques > 0);
    }
}

void Application::menu_choisi(const std::string& id) {
    const auto entree = logique::entree_de_id(id);
    if (!entree) {
        return; // not an entry of ours
    }
    switch (*entree) {
    case logique::EntreeMenu::statut:
        return; // a disabled line: nothing to do
    case logique::EntreeMenu::ouvrir:
    case logique::EntreeMenu::manques:
        montrer_fenetre();
        return;
    case logique::EntreeMenu::portail:
        ouvrir_portail();
        return;
    // Reverses the state read now, not the tick on screen, which may be old. An unreadable state
    // counts as off, so the choice then asks for on. A successful change redraws the icon.
    case logique::EntreeMenu::demarrage:
        (void)changer_demarrage(!demarrage_actif().value_or(false));
        return;
    case logique::EntreeMenu::quitter:
        quitter();
        return;
    }
}

// Leads to the first-run page, where another portal can be entered. The current one stays in force
// until configurer_instance has saved its replacement.
void Application::ouvrir_portail() {
    montrer_fenetre();
    if (f_.fenetre.existe()) {
        (void)f_.fenetre.naviguer(std::string(logique::origines_coque::premiere_page));
    }
}

void Application::quitter() {
    journaliser("quitter");
    // A verified update still waiting for a call to end stays on disk: the next start installs
    // it before anything else (the user asked to quit, not to be restarted).
    if (const auto version = etat_.mise_a_jour_en_attente.lire()) {
        journaliser("mise à jour " + *version + " : installation au prochain démarrage");
    }
    oublier_appel(); // nothing asked of the desktop outlives the program
    f_.processus.quitter(0);
}

} // namespace coque
