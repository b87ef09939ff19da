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

} // namespace plateforme
