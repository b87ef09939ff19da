// Base64 encoder for building test inputs (the program itself only decodes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace essais {

// Packs three bytes into 24 bits and writes them as four characters of six bits. A lone "M" gives
// "TQ==".
inline std::string encoder_base64(std::string_view octets) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string sortie;
    for (std::size_t i = 0; i < octets.size(); i += 3) {
        std::uint32_t bloc = 0;
        const std::size_t n = octets.size() - i < 3 ? octets.size() - i : 3;
        for (std::size_t j = 0; j < 3; ++j) {
            // The cast keeps bytes above 0x7F from being sign-extended over the earlier ones.
            bloc = (bloc << 8) | (j < n ? static_cast<std::uint8_t>(octets[i + j]) : 0U);
        }
        // n bytes fill n + 1 characters; "=" pads the rest.
        for (std::size_t j = 0; j < 4; ++j) {
            sortie += j <= n ? alphabet[(bloc >> (18 - 6 * j)) & 63U] : '=';
        }
    }
    return sortie;
}

} // namespace essais
