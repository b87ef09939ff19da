#include "logique/pont/signal.h"

#include <nlohmann/json.hpp>

namespace logique {

static_assert(texte_action(ActionAppel::ouvrir) == "ouvrir" &&
                  action_de("refuser") == ActionAppel::refuser,
              "textes_actions lists the actions in their order");

std::string detail_signal(Signal signal) {
    // nlohmann::json objects keep their members sorted by key, and dump() writes no blanks.
    if (const auto* action = std::get_if<ActionAppel>(&signal)) {
        return nlohmann::json{{"type", "action"}, {"action", texte_action(*action)}}.dump();
    }
    return nlohmann::json{{"type", "composer"}}.dump();
}

std::string script_signal(Signal signal) {
    return "window.dispatchEvent(new CustomEvent('coque-bureau', { detail: " +
           detail_signal(signal) + " }))";
}

} // namespace logique
