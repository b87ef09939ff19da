// Per-user folders of the program, resolved by the platform. Safe from any thread.
#pragma once

#include <filesystem>
#include <optional>

namespace coque {

class Dossiers {
public:
    virtual ~Dossiers() = default;
    // The program's folder for local, machine-bound data (the log); absent when undeterminable.
    [[nodiscard]] virtual std::optional<std::filesystem::path> donnees_locales() const = 0;
    // The program's folder for the user's settings and the stored operator icon.
    [[nodiscard]] virtual std::optional<std::filesystem::path> configuration() const = 0;
};

} // namespace coque
