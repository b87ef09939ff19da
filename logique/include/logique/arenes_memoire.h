// How many heaps glibc's allocator keeps in the web engine's processes. It gives a thread that
// finds the heaps busy one of its own, up to eight per core, and memory freed in one of them
// serves only the threads that use it: after a call's media threads are gone, what they freed
// stays spread over their heaps. The page's renderer grew so by about 0.3 MiB a call (136 MiB
// anonymous after 200 calls on 15 cores, 79 MiB with two heaps). Given through GLIBC_TUNABLES,
// which glibc reads as each process starts; what the user set there for the same tunable wins.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace logique {

inline constexpr std::string_view reglage_arenes_moteur = "glibc.malloc.arena_max=2";

// The new value of GLIBC_TUNABLES (`actuel`, absent when unset), or nothing when it stays as it
// is: it already sets the number of heaps.
[[nodiscard]] std::optional<std::string>
reglages_glibc_moteur(std::optional<std::string_view> actuel);

} // namespace logique
