// The role the web engine's audio streams carry on PulseAudio and PipeWire: a call
// ("media.role=phone"), so that the sound server lowers other sounds and a Bluetooth headset
// switches to its call profile. Given through PULSE_PROP, which every sound client of the engine
// reads at start; what the user set there or in PULSE_PROP_media.role wins.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace logique {

inline constexpr std::string_view role_audio_appel = "media.role=phone";

// The new value of PULSE_PROP (`actuel`, absent when unset), or nothing when it stays as it is:
// the role is already there, or `role_fixe` (PULSE_PROP_media.role is set).
[[nodiscard]] std::optional<std::string>
proprietes_audio_appel(std::optional<std::string_view> actuel, bool role_fixe);

} // namespace logique
