// Any body as a brand answer, and any text as the icon's Content-Type: never a crash.
#include "logique/marque.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    (void)logique::lire_marque(texte);
    (void)logique::type_contenu_png_accepte(texte);
    return 0;
}
