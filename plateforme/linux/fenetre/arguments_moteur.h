// The engine switches the phone runs with; the benchmarks' bare engine runs with the same, so
// that what they measure beside it is the shell's own cost.
#pragma once

namespace plateforme {

// Keeps a hidden, minimised or covered softphone running at full rate and lets it ring before
// any click. The three ms* features are other engines' names and do nothing here. Strict site
// isolation puts each site's frames in a process of their own, so that a frame of another site
// (a support chat, an advertisement) cannot read the softphone's memory through an engine bug;
// it costs about 12 MiB with such a frame (bench/lancer.sh isolation).
inline constexpr const char* arguments_moteur =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    "--autoplay-policy=no-user-gesture-required --disable-background-timer-throttling "
    "--disable-renderer-backgrounding --disable-backgrounding-occluded-windows "
    "--site-per-process";

} // namespace plateforme
