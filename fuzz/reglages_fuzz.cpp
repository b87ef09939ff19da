// Any file content as settings: reading never crashes, and a record that reads is written back to
// a text that reads as the same record.
#include "logique/reglages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    const auto lu = logique::lire_reglages_texte(texte);
    if (!lu) {
        return 0;
    }
    const auto ecrit = logique::serialiser_reglages(*lu);
    if (logique::lire_reglages_texte(ecrit) != lu ||
        logique::serialiser_reglages(*logique::lire_reglages_texte(ecrit)) != ecrit) {
        std::abort();
    }
    return 0;
}
