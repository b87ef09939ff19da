// How many heaps glibc's allocator keeps in the web engine's processes. It gives a thread that
// finds the heaps busy one of its own, up to eight per core, and memory freed in one of them
// serves only the threads that use it: after a call's media threads are gone, what they freed
// stays spread over their heaps. The page's renderer grew so by about 0.3 MiB a call (136 MiB
// anonymous after 200 calls on 15 cores, 79 MiB with two heaps). Given through MALLOC_ARENA_MAX,
// which glibc reads as each process starts. Not through GLIBC_TUNABLES: glibc moves that one
// out of the environment's block, and the engine's processes can then no longer rename
// themselves (a renderer would show as another zygote). What the user set for it wins.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace logique {

inline constexpr std::string_view arenes_moteur = "2";

// The value of MALLOC_ARENA_MAX for the engine, or nothing when the user's stays: `actuel` (its
// value, absent when unset) or `reglages` (GLIBC_TUNABLES, absent when unset) already sets it.
[[nodiscard]] std::optional<std::string>
arenes_memoire_moteur(std::optional<std::string_view> actuel,
                      std::optional<std::string_view> reglages);

} // namespace logique
