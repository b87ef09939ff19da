// Any text read as a minisign public key and as a signature: parsing never crashes, and a
// signature that parses can be checked against a key that parses.
#include "logique/mise_a_jour/minisign.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    const auto cle = logique::lire_cle_minisign(texte);
    const auto signature = logique::lire_signature_minisign(texte);
    if (signature && signature->commentaire_de_confiance.find('\n') != std::string::npos) {
        std::abort();
    }
    // Split the input so that a key and a signature can both come from it.
    const std::size_t milieu = texte.find('\f');
    if (milieu != std::string_view::npos) {
        const auto c = logique::lire_cle_minisign(texte.substr(0, milieu));
        const auto s = logique::lire_signature_minisign(texte.substr(milieu + 1));
        if (c && s) {
            [[maybe_unused]] const auto verdict =
                logique::verifier_minisign(*c, *s, {donnees, milieu});
        }
    }
    if (cle && signature) {
        [[maybe_unused]] const auto verdict = logique::verifier_minisign(*cle, *signature, {});
    }
    return 0;
}
