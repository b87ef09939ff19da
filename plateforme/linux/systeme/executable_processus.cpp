#include "executable_processus.h"

#include <string>
#include <string_view>

namespace plateforme {

std::optional<std::filesystem::path> executable_du_processus(pid_t processus) {
    std::error_code erreur;
    auto chemin =
        std::filesystem::read_symlink("/proc/" + std::to_string(processus) + "/exe", erreur)
            .string();
    if (erreur || !chemin.starts_with('/')) {
        return std::nullopt;
    }
    // The kernel's mark for a file that no longer has that name.
    constexpr std::string_view supprime = " (deleted)";
    if (chemin.ends_with(supprime)) {
        chemin.resize(chemin.size() - supprime.size());
    }
    return chemin;
}

} // namespace plateforme
