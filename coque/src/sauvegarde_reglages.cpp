// Writing the settings file from any thread. The file is written outside the settings lock, from
// a copy; writers never overlap, and a change made during a write is written right after it, so
// the file always ends with the latest settings.
#include "coque/application.h"
#include "coque/magasin_reglages.h"

namespace coque {

std::expected<void, std::string> Application::sauver_reglages() {
    const bool ecrivain = etat_.ecriture_reglages.modifier([](EcritureReglages& ecriture) {
        if (ecriture.en_cours) {
            ecriture.a_refaire = true;
            return false;
        }
        ecriture.en_cours = true;
        return true;
    });
    if (!ecrivain) {
        return {}; // the write in progress writes this change too, and reports its own failure
    }
    std::expected<void, std::string> resultat;
    bool encore = true;
    while (encore) {
        resultat = enregistrer_reglages(f_.dossiers, etat_.reglages.lire());
        encore = etat_.ecriture_reglages.modifier([](EcritureReglages& ecriture) {
            ecriture.en_cours = std::exchange(ecriture.a_refaire, false);
            return ecriture.en_cours;
        });
    }
    return resultat;
}

} // namespace coque
