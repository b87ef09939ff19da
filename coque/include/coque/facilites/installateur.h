// The installation the program runs from, and installing a verified update package into it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace coque {

enum class GenreInstallation {
    systeme,     // the package manager owns it, or the user cannot write it: the system updates it
    utilisateur, // unpacked by the user in their home: it updates itself
    isolee,      // a program outside any installation (a build tree, a loose copy): never updated
};

struct Installation {
    GenreInstallation genre = GenreInstallation::isolee;
    std::string raison; // why it is of that kind, for the log; empty for a per-user installation
};

class Installateur {
public:
    virtual ~Installateur() = default;
    // Decided once at start-up; from any thread.
    [[nodiscard]] virtual Installation installation() const = 0;
    // A newer version that was installed here, did not start and was rolled back: it is not
    // taken again. Read at start-up; from any thread.
    [[nodiscard]] virtual std::optional<std::string> version_ecartee() const = 0;
    // From the UI thread: `remplace` is called once, on the UI thread, when the program's file
    // has been replaced on disk by another (the system upgraded it while it ran).
    virtual void sur_remplacement(std::function<void()> remplace) = 0;
    // From a worker thread: unpacks the file `paquet` (already verified, for `version`) beside the
    // running version and hands over to a watcher that switches to it once this process has ended,
    // and goes back if it does not start. The caller then ends the program; on failure nothing has
    // changed and the program goes on.
    [[nodiscard]] virtual std::expected<void, std::string>
    installer(const std::filesystem::path& paquet, const std::string& version) = 0;
};

} // namespace coque
