// The program a process runs, as the kernel names it (/proc/<pid>/exe): an absolute path with
// every link resolved, which the process cannot choose short of running that very file.
#pragma once

#include <filesystem>
#include <optional>
#include <sys/types.h>

namespace plateforme {

// Nothing when the process has ended or is not ours to look at. A file replaced since the process
// started (a package upgrade renames the new one over it) is still named by its path.
[[nodiscard]] std::optional<std::filesystem::path> executable_du_processus(pid_t processus);

// Whether `processus` runs a file with the same bytes as this process's own executable, wherever
// either file lies (opened through /proc, so another mount namespace or a file since replaced
// counts too): the same program installed twice, by a package and in a build tree. Reads both
// files when their sizes agree.
[[nodiscard]] bool meme_contenu_que_ce_programme(pid_t processus);

} // namespace plateforme
