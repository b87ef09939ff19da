// The main window as the rest of the shell sees it: bringing it to the user, its display name.
#include "coque/application.h"
#include "logique/adresse.h"
#include "logique/marque.h"
#include "logique/pont/origines_coque.h"
#include "logique/texte/catalogue.h"
#include "logique/texte/utf8.h"
#include "logique/url/url.h"

namespace coque {

void Application::montrer_fenetre() {
    if (!f_.fenetre.existe()) {
        return;
    }
    // Each request is made even when the previous one failed.
    (void)f_.fenetre.montrer();
    (void)f_.fenetre.restaurer();
    (void)f_.fenetre.focaliser();
}

logique::PageHaute Application::page_haute() const {
    if (page_de_l_instance()) {
        return logique::PageHaute::instance;
    }
    const auto adresse = f_.fenetre.existe() ? f_.fenetre.adresse_courante()
                                             : std::expected<std::string, std::string>("");
    if (!adresse) {
        return logique::PageHaute::etrangere;
    }
    // Nothing shown yet, the blank page, or one of the shell's own pages.
    const auto page = logique::analyser_url(*adresse);
    if (adresse->empty() || *adresse == "about:blank" ||
        (page && page->schema == logique::origines_coque::schema_pages)) {
        return logique::PageHaute::coque;
    }
    return logique::PageHaute::etrangere;
}

bool Application::page_de_l_instance() const {
    if (!f_.fenetre.existe()) {
        return false;
    }
    const auto adresse = f_.fenetre.adresse_courante();
    const auto instance = etat_.adresse_instance.lire();
    if (!adresse || !instance) {
        return false;
    }
    const auto page = logique::analyser_url(*adresse);
    return page && logique::meme_origine(*page, *instance);
}

void Application::contenu_web_arrete(const std::string& raison) {
    oublier_appel();
    // A call cannot ring in a page that is gone: --repondre has nothing to answer.
    sonnerie_sans_commandes();
    const auto maintenant = f_.horloge.secondes_unix();
    const auto decision = etat_.reprise_page.modifier(
        [&](logique::EtatReprise& reprise) { return logique::apres_arret(reprise, maintenant); });
    // A page that crashes at every load would fill the log: one line per step of the wait.
    if (decision.nouvelle_etape) {
        journaliser("page web arrêtée (" + raison + ") : rechargement" +
                    (decision.delai == logique::premier_delai_reprise
                         ? std::string()
                         : " dans " + std::to_string(decision.delai) + " s"));
    }
    f_.executeur.apres(std::chrono::seconds(decision.delai), [this] {
        f_.executeur.sur_fil_principal([this] { (void)f_.fenetre.recharger(); });
    });
}

std::string Application::nom_affiche_sous_verrou(const logique::Reglages& reglages) const {
    // The language lock is taken inside the settings lock only when the brand is absent.
    if (reglages.marque) {
        return logique::sur_une_ligne(logique::borner_nom_marque(*reglages.marque));
    }
    return logique::nom_affiche(std::nullopt, etat_.langue.lire());
}

std::string Application::nom_affiche() const {
    return etat_.reglages.consulter(
        [this](const logique::Reglages& r) { return nom_affiche_sous_verrou(r); });
}

} // namespace coque
