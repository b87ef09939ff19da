/*
 * Chooses the wait before the next reload: it doubles up to a ceiling while stops come soon after
 * a reload, and starts over after a stable spell.
 */
#include "logique/reprise_page.h"

#include <algorithm>

namespace logique {

DecisionReprise apres_arret(EtatReprise& etat, std::int64_t maintenant) noexcept {
    const bool stable = !etat.rechargement || maintenant - *etat.rechargement >= duree_page_stable;
    const auto delai = stable ? premier_delai_reprise : std::min(etat.delai * 2, delai_max_reprise);
    const bool nouvelle_etape = stable || delai != etat.delai;
    etat.delai = delai;
    // Stability is counted from the planned reload, not from the stop.
    etat.rechargement = maintenant + delai;
    return {delai, nouvelle_etape};
}

} // namespace logique
