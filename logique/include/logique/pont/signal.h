// Signals to the softphone page: the detail of the "coque-bureau" DOM event and the script that
// dispatches it, and the actions of an incoming-call notification that become such signals.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace logique {

// What the user did with an incoming-call notification: a button, or its body.
enum class ActionAppel : std::uint8_t { repondre, refuser, ouvrir };

// Each action's text: the notification's action name and the signal's "action", both.
inline constexpr std::array textes_actions{
    std::pair{ActionAppel::repondre, std::string_view("repondre")},
    std::pair{ActionAppel::refuser, std::string_view("refuser")},
    std::pair{ActionAppel::ouvrir, std::string_view("ouvrir")},
};

[[nodiscard]] constexpr std::string_view texte_action(ActionAppel action) noexcept {
    return textes_actions[static_cast<std::size_t>(action)].second;
}

[[nodiscard]] constexpr std::optional<ActionAppel> action_de(std::string_view texte) noexcept {
    for (const auto& [action, nom] : textes_actions) {
        if (nom == texte) {
            return action;
        }
    }
    return std::nullopt;
}

// The page is asked to dial the pending number, or told what the user did with a call.
struct Composer {};
using Signal = std::variant<Composer, ActionAppel>;

// The event's detail as compact JSON with sorted keys, e.g. {"action":"repondre","type":"action"}.
[[nodiscard]] std::string detail_signal(Signal signal);

// window.dispatchEvent(new CustomEvent('coque-bureau', { detail: <detail> }))
[[nodiscard]] std::string script_signal(Signal signal);

} // namespace logique
