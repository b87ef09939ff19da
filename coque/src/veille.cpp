// A call is never lost to the desktop's sleep. While the page reports a call ringing or in
// progress, the desktop is asked not to lock the screen nor suspend. After the system slept, the
// softphone page is loaded again: a page frozen through a suspend may still show "registered"
// while the operator has long dropped its registration, and calls stop arriving.
#include "coque/application.h"
#include "logique/pont/origines_coque.h"
#include "logique/texte/catalogue.h"

namespace coque {
namespace {

enum class Geste { aucun, empecher, permettre };

struct Suite {
    Geste geste = Geste::aucun;
    bool recharger = false;
};

bool appel_en_cours(const EtatVeille& veille) {
    return sonne_pour_la_veille(veille.sonnerie) || veille.en_appel;
}

// The document that reported a call is gone, and the reload a wake waited for with it.
void appel_oublie(EtatVeille& veille) {
    veille.sonnerie = sans_la_veille(veille.sonnerie);
    veille.en_appel = false;
    veille.reprise = false;
}

} // namespace

void Application::changer_appel(const std::function<void(EtatVeille&)>& changement) {
    const auto suite = etat_.veille.modifier([&](EtatVeille& veille) {
        changement(veille);
        Suite decidee;
        const bool voulue = appel_en_cours(veille) && !veille.bus_perdu;
        if (voulue != veille.empechee) {
            veille.empechee = voulue;
            decidee.geste = voulue ? Geste::empecher : Geste::permettre;
        }
        if (!appel_en_cours(veille) && veille.reprise) {
            veille.reprise = false;
            decidee.recharger = true;
        }
        return decidee;
    });
    if (suite.geste == Geste::empecher) {
        const auto langue = etat_.langue.lire();
        f_.veille.empecher(std::string(logique::nom_produit(langue)),
                           std::string(logique::texte_raison_veille(langue)));
        journaliser("mise en veille empêchée : appel en cours");
    } else if (suite.geste == Geste::permettre) {
        f_.veille.permettre();
        journaliser("mise en veille de nouveau permise");
    }
    if (suite.recharger) {
        // After the current event: the page's last report is still being answered.
        f_.executeur.sur_fil_principal([this] { recharger_apres_reveil(); });
    }
}

void Application::oublier_appel() {
    changer_appel(appel_oublie);
}

void Application::sonnerie_sans_commandes() {
    // The sleep guard's reading is unchanged: nothing to take or release.
    etat_.veille.modifier(
        [](EtatVeille& veille) { veille.sonnerie = sans_les_commandes(veille.sonnerie); });
}

void Application::chargement_commence(const std::string&) {
    oublier_appel();
}

void Application::reveil_systeme() {
    bool maintenant = false;
    changer_appel([&](EtatVeille& veille) {
        if (appel_en_cours(veille)) {
            veille.reprise = true; // a reload now would cut the call
        } else {
            maintenant = true;
        }
    });
    if (maintenant) {
        recharger_apres_reveil();
    }
}

void Application::recharger_apres_reveil() {
    if (page_de_l_instance()) {
        journaliser("reprise après veille : rechargement");
        (void)f_.fenetre.recharger();
        return;
    }
    // The offline page tries the portal at once rather than at its next attempt. The first-run
    // page has nothing to register.
    const auto courante = f_.fenetre.adresse_courante();
    if (courante && courante->starts_with(logique::origines_coque::page_hors_ligne)) {
        journaliser("reprise après veille : rechargement");
        reessayer_portail();
    }
}

} // namespace coque
