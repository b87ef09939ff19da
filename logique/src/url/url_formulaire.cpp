// application/x-www-form-urlencoded parsing, as URLSearchParams reads a query.
#include "logique/url/pourcent.h"
#include "logique/url/url.h"

#include <algorithm>

namespace logique {
namespace {

// "Replace any 0x2B (+) in name and value with 0x20 (SP)", then percent-decode and UTF-8
// decode without BOM.
std::string decoder_champ(std::string_view octets) {
    std::string champ(octets);
    std::ranges::replace(champ, '+', ' ');
    return utf8_remplace(decoder_pourcent(champ));
}

} // namespace

std::vector<std::pair<std::string, std::string>> analyser_formulaire(std::string_view texte) {
    std::vector<std::pair<std::string, std::string>> paires;
    // "Let sequences be the result of splitting input on 0x26 (&)."
    std::size_t debut = 0;
    while (debut <= texte.size()) {
        const auto fin = std::min(texte.find('&', debut), texte.size());
        const std::string_view morceau = texte.substr(debut, fin - debut);
        debut = fin + 1;
        // "If bytes is the empty byte sequence, then continue."
        if (morceau.empty()) {
            continue;
        }
        // "If bytes contains a 0x3D (=), then let name be the bytes from the start of bytes up
        // to but excluding its first 0x3D (=), and let value be the bytes, if any, after the
        // first 0x3D (=) up to the end of bytes."
        const auto egal = morceau.find('=');
        const std::string_view nom = morceau.substr(0, egal);
        const std::string_view valeur =
            egal == std::string_view::npos ? std::string_view{} : morceau.substr(egal + 1);
        paires.emplace_back(decoder_champ(nom), decoder_champ(valeur));
    }
    return paires;
}

} // namespace logique
