// The desktop's default opener. UI thread.
#pragma once

#include <expected>
#include <string>

namespace coque {

class Ouvreur {
public:
    virtual ~Ouvreur() = default;
    // Opens the address with the desktop's default handler (browser, mail program).
    [[nodiscard]] virtual std::expected<void, std::string> ouvrir(const std::string& adresse) = 0;
};

} // namespace coque
