// Setting up the portal from the first-run page: check, probe, save, grant, load.
#include "coque/application.h"
#include "coque/magasin_reglages.h"
#include "logique/adresse.h"
#include "logique/texte_json.h"

namespace coque {
namespace {

ReponsePont echec(std::string_view code) {
    return ReponsePont::erreur(logique::json_texte_ou_null(code));
}

} // namespace

void Application::configurer_instance(const std::string& adresse,
                                      std::function<void(ReponsePont)> fin) {
    const auto instance = logique::verifier_adresse(adresse);
    if (!instance) {
        fin(echec(logique::texte_code_adresse(instance.error())));
        return;
    }
    const auto marque = sonder_instance(*instance);
    if (!marque) {
        fin(echec(marque.error().genre == ErreurSonde::injoignable ? "injoignable"
                                                                   : "pas_une_instance"));
        return;
    }

    const auto origine = logique::origine_instance(*instance);
    const auto enregistre = etat_.reglages.modifier(
        [&](logique::Reglages& reglages) -> std::expected<bool, std::string> {
            reglages.instance = origine;
            reglages.marque = marque->nom;
            const bool deja_initialise = std::exchange(reglages.demarrage_initialise, true);
            if (auto ecrit = enregistrer_reglages(f_.dossiers, reglages); !ecrit) {
                return std::unexpected(ecrit.error());
            }
            return deja_initialise;
        });
    if (!enregistre) {
        journaliser("réglages non enregistrés : " + enregistre.error());
        fin(echec("autre"));
        return;
    }
    journaliser("instance configurée : " + origine);
    if (!*enregistre) {
        (void)changer_demarrage(true); // the first set-up only; it logs its own outcome
    }

    const auto octroi = accorder_pont(*instance);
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

    etat_.adresse_instance.ecrire(*instance);
    etat_.navigation.ecrire(logique::EtatNavigation{*instance, std::nullopt});
    f_.executeur.lancer([this] { rafraichir_marque(); });
    rafraichir_icone();

    if (f_.fenetre.existe()) {
        (void)f_.fenetre.definir_titre(marque->nom);
        if (!f_.fenetre.naviguer(origine + "/telephone/")) {
            fin(echec("autre"));
            return;
        }
    }
    fin(ReponsePont::resultat("null"));
}

} // namespace coque
