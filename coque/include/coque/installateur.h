// Installing a verified update package over the running program, from a worker thread.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace coque {

class Installateur {
public:
    virtual ~Installateur() = default;
    // Why the system, not the program, updates this installation (the package manager owns the
    // program, or the user cannot write where it lies); nothing for a per-user installation.
    // Decided once at start-up; from any thread.
    [[nodiscard]] virtual std::optional<std::string> mise_a_jour_par_le_systeme() const = 0;
    // From the UI thread: `remplace` is called once, on the UI thread, when the program's file
    // has been replaced on disk by another (the system upgraded it while it ran).
    virtual void sur_remplacement(std::function<void()> remplace) = 0;
    // Replaces the program's file with `paquet` (already verified). The caller then restarts the
    // program; on failure nothing has changed.
    [[nodiscard]] virtual std::expected<void, std::string>
    installer(std::span<const std::uint8_t> paquet) = 0;
};

} // namespace coque
