// One running copy per user: a second launch hands its command line to the first and ends.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace coque {

class CopieUnique {
public:
    virtual ~CopieUnique() = default;
    // True when this process is now the running copy; false when another copy runs and has been
    // handed `arguments` (program path first) and `repertoire`, in which case this process ends.
    [[nodiscard]] virtual std::expected<bool, std::string>
    prendre(const std::vector<std::string>& arguments, const std::string& repertoire) = 0;
    // Receives later launches' command lines, on the UI thread.
    virtual void sur_seconde_copie(
        std::function<void(std::vector<std::string> arguments, std::string repertoire)> f) = 0;
    // Lets a new copy take over (before a restart).
    virtual void liberer() = 0;
};

} // namespace coque
