// Signals to the softphone page: the detail of the "coque-bureau" DOM event and the script that
// dispatches it.
#pragma once

#include <cstdint>
#include <string>

namespace logique {

enum class Signal : std::uint8_t { composer, repondre, refuser, ouvrir };

// The event's detail as compact JSON with sorted keys, e.g. {"action":"repondre","type":"action"}.
[[nodiscard]] std::string detail_signal(Signal signal);

// window.dispatchEvent(new CustomEvent('coque-bureau', { detail: <detail> }))
[[nodiscard]] std::string script_signal(Signal signal);

} // namespace logique
