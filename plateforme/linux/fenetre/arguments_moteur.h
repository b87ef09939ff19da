// The engine switches the phone runs with; the benchmarks' bare engine runs with the same, so
// that what they measure beside it is the shell's own cost.
#pragma once

namespace plateforme {

// Keeps a hidden, minimised or covered softphone running at full rate and lets it ring before
// any click. The three ms* features are other engines' names and do nothing here. Strict site
// isolation puts each site's frames in a process of their own, so that a frame of another site
// (a support chat, an advertisement) cannot read the softphone's memory through an engine bug
// (bench/lancer.sh isolation tells its cost with such a frame). Under it the engine also keeps a
// spare renderer started ahead for the next site, about 13 MiB that a softphone, which stays on
// one site, never uses: without it a frame of another site still gets a process of its own, only
// started when the frame comes.
inline constexpr const char* arguments_moteur =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,"
    "SpareRendererForSitePerProcess "
    "--autoplay-policy=no-user-gesture-required --disable-background-timer-throttling "
    "--disable-renderer-backgrounding --disable-backgrounding-occluded-windows "
    "--site-per-process";

} // namespace plateforme
