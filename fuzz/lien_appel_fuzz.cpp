// Call links come from other programs and from web pages: any text must give either nothing or a
// well-formed number, never a crash.
#include "logique/lien_appel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    const auto numero = logique::lire_lien_appel(texte);
    if (!numero) {
        return 0;
    }
    if (!logique::est_lien_appel(texte) || numero->empty() || numero->size() > 33) {
        std::abort();
    }
    const std::string_view chiffres =
        numero->front() == '+' ? std::string_view(*numero).substr(1) : std::string_view(*numero);
    if (chiffres.empty() || chiffres.size() > 32 ||
        chiffres.find_first_not_of("0123456789*#") != std::string_view::npos) {
        std::abort();
    }
    return 0;
}
