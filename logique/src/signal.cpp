/*
 * Turns a Signal into a JSON detail, then into a JavaScript statement that dispatches it on the
 * window as a coque-bureau event.
 */
#include "logique/signal.h"

#include <nlohmann/json.hpp>

namespace logique {

std::string detail_signal(Signal signal) {
    // nlohmann::json objects keep their members sorted by key, and dump() writes no blanks.
    nlohmann::json detail = nlohmann::json::object();
    switch (signal) {
    case Signal::composer:
        detail["type"] = "composer";
        break;
    case Signal::repondre:
        detail = {{"type", "action"}, {"action", "repondre"}};
        break;
    case Signal::refuser:
        detail = {{"type", "action"}, {"action", "refuser"}};
        break;
    case Signal::ouvrir:
        detail = {{"type", "action"}, {"action", "ouvrir"}};
        break;
    }
    return detail.dump();
}

// JSON is also a valid object literal, so it is pasted in unquoted: refuser gives detail:
// {"action":"refuser","type":"action"}.
std::string script_signal(Signal signal) {
    return "window.dispatchEvent(new CustomEvent('coque-bureau', { detail: " +
           detail_signal(signal) + " }))";
}

} // namespace logique
