// One running copy per user: a second launch hands its command line to the first and ends.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace coque {

// Why a launch could neither become the running copy nor hand over to it.
struct ErreurCopie {
    enum class Genre {
        sans_bus,       // nothing to find a running copy with: the program may go on alone
        injoignable,    // a copy holds the name but does not answer
        autre_programme // the name is held by another user's or another program's process
    };
    Genre genre;
    std::string detail;
};

class CopieUnique {
public:
    virtual ~CopieUnique() = default;
    // True when this process is now the running copy; false when another copy runs and has been
    // handed `arguments` (program path first) and `repertoire`, in which case this process ends.
    [[nodiscard]] virtual std::expected<bool, ErreurCopie>
    prendre(const std::vector<std::string>& arguments, const std::string& repertoire) = 0;
    // Receives later launches' command lines, on the UI thread.
    virtual void sur_seconde_copie(
        std::function<void(std::vector<std::string> arguments, std::string repertoire)> f) = 0;
    // Lets a new copy take over (before a restart).
    virtual void liberer() = 0;
};

} // namespace coque
