// Whatever is pasted, the address check answers a code or an instance address of the one shape
// the shell trusts: https, a host, no credentials, path "/", no query, no fragment; and checking
// its origin text again gives the same address.
#include "logique/adresse.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    const auto adresse = logique::verifier_adresse(texte);
    if (!adresse) {
        if (logique::texte_code_adresse(adresse.error()).empty()) {
            std::abort();
        }
        return 0;
    }
    if (adresse->schema != "https" || !adresse->hote || adresse->a_identifiants() ||
        adresse->chemin != std::vector<std::string>{""} || adresse->chemin_opaque ||
        adresse->requete || adresse->fragment || adresse->port == 443) {
        std::abort();
    }
    const std::string origine = logique::origine_instance(*adresse);
    if (origine.ends_with('/') || !origine.starts_with("https://")) {
        std::abort();
    }
    const auto relue = logique::verifier_adresse(origine);
    if (!relue || !(*relue == *adresse) || !logique::meme_origine(*relue, *adresse)) {
        std::abort();
    }
    return 0;
}
