// Launch at sign-in. Any thread: it reads and writes a file.
#pragma once

#include <expected>
#include <string>

namespace coque {

class DemarrageSession {
public:
    virtual ~DemarrageSession() = default;
    [[nodiscard]] virtual std::expected<bool, std::string> actif() const = 0;
    [[nodiscard]] virtual std::expected<void, std::string> changer(bool actif) = 0;
};

} // namespace coque
