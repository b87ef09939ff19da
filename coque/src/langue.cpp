// The account language reported by the softphone: kept in memory and in the settings.
#include "coque/application.h"
#include "logique/texte/texte_journal.h"

namespace coque {

void Application::appliquer_langue_compte(std::string_view texte) {
    const auto langue = logique::langue_de(texte);
    if (!langue) {
        return;
    }
    const auto precedente = etat_.langue.modifier(
        [&](logique::Langue& courante) { return std::exchange(courante, *langue); });

    // Stored even when unchanged in memory, so that later starts no longer follow the system.
    const std::string code(logique::texte_langue(*langue));
    const bool nouvelle = etat_.reglages.modifier(
        [&](logique::Reglages& reglages) { return std::exchange(reglages.langue, code) != code; });
    if (nouvelle) {
        if (auto ecrit = sauver_reglages(); !ecrit) {
            journaliser_exterieur("réglages non enregistrés",
                                  "réglages non enregistrés : " + ecrit.error());
        }
    }

    if (*langue != precedente) {
        journaliser_exterieur("langue du compte",
                              "langue du compte : " + logique::extrait_journal(code));
        redessiner_icone(); // at the page's pace: it may switch languages at will
    }
}

} // namespace coque
