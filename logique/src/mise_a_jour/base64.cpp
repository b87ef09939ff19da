#include "logique/mise_a_jour/base64.h"

#include <sodium.h>

namespace logique {

std::optional<std::vector<std::uint8_t>> decoder_base64(std::string_view texte) {
    std::vector<std::uint8_t> octets(texte.size() / 4 * 3 + 3);
    std::size_t longueur = 0;
    // With no end pointer, libsodium refuses any character that is not part of the encoding.
    if (sodium_base642bin(octets.data(), octets.size(), texte.data(), texte.size(), nullptr,
                          &longueur, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    octets.resize(longueur);
    return octets;
}

} // namespace logique
