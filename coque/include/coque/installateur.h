// Installing a verified update package over the running program, from a worker thread.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace coque {

class Installateur {
public:
    virtual ~Installateur() = default;
    // Replaces the program's file with `paquet` (already verified). The caller then restarts the
    // program; on failure nothing has changed.
    [[nodiscard]] virtual std::expected<void, std::string>
    installer(std::span<const std::uint8_t> paquet) = 0;
};

} // namespace coque
