// Setting up the portal from the first-run page: check, probe, save, grant, load. Each step runs
// where it belongs and hands over without waiting: the check on the UI thread, the probe on the
// network, the files on a worker, the grant and the window on the UI thread again.
#include "coque/application.h"
#include "logique/adresse.h"
#include "logique/texte/texte_json.h"
#include "logique/texte/utf8.h"

namespace coque {
namespace {

ReponsePont echec(std::string_view code) {
    return ReponsePont::erreur(logique::json_texte_ou_null(code));
}

} // namespace

void Application::configurer_instance(const std::string& adresse,
                                      std::function<void(ReponsePont)> fin) {
    auto instance = logique::verifier_adresse(adresse);
    if (!instance) {
        fin(echec(logique::texte_code_adresse(instance.error())));
        return;
    }
    sonder_instance(*instance, [this, instance = *instance,
                                fin = std::move(fin)](auto marque) mutable {
        if (!marque) {
            if (marque.error().genre != ErreurSonde::interrompue) {
                fin(echec(marque.error().genre == ErreurSonde::injoignable ? "injoignable"
                                                                           : "pas_une_instance"));
            }
            return; // the program is leaving: nobody is waiting for the answer
        }
        f_.executeur.lancer([this, instance = std::move(instance), marque = std::move(*marque),
                             fin = std::move(fin)]() mutable {
            enregistrer_instance(std::move(instance), std::move(marque), std::move(fin));
        });
    });
}

// On a worker: the settings and, the first time, the launch at sign-in.
void Application::enregistrer_instance(logique::Url instance, logique::Marque marque,
                                       std::function<void(ReponsePont)> fin) {
    const auto origine = logique::origine_instance(instance);
    const bool deja_initialise = etat_.reglages.modifier([&](logique::Reglages& reglages) {
        reglages.instance = origine;
        reglages.marque = marque.nom;
        return std::exchange(reglages.demarrage_initialise, true);
    });
    if (auto ecrit = sauver_reglages(); !ecrit) {
        journaliser("réglages non enregistrés : " + ecrit.error());
        fin(echec("autre"));
        return;
    }
    journaliser("instance configurée : " + origine);
    if (!deja_initialise) {
        (void)changer_demarrage(true); // the first set-up only; it logs its own outcome
    }
    f_.executeur.sur_fil_principal(
        [this, instance = std::move(instance), marque = std::move(marque), fin = std::move(fin)] {
            ouvrir_instance(instance, marque, fin);
        });
}

// On the UI thread: the grant, then the softphone in the window.
void Application::ouvrir_instance(const logique::Url& instance, const logique::Marque& marque,
                                  const std::function<void(ReponsePont)>& fin) {
    const auto octroi = accorder_pont(instance);
    if (!octroi) {
        fin(echec("autre"));
        return;
    }
    if (*octroi == ResultatOctroi::autre_origine) {
        // A granted origin cannot be withdrawn: the new process opens the saved instance.
        journaliser("changement d'instance : relance");
        f_.processus.relancer();
        return;
    }

    etat_.adresse_instance.ecrire(instance);
    etat_.navigation.ecrire(
        logique::EtatNavigation{instance, std::nullopt, false, {}, std::nullopt});
    rafraichir_marque();
    rafraichir_icone();

    if (f_.fenetre.existe()) {
        (void)f_.fenetre.definir_titre(logique::sur_une_ligne(marque.nom));
        if (!f_.fenetre.naviguer(logique::adresse_softphone(instance))) {
            fin(echec("autre"));
            return;
        }
    }
    fin(ReponsePont::resultat("null"));
}

} // namespace coque
