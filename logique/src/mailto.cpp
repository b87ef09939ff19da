/*
 * Rebuilds a mailto address from a parsed Url, keeping the query pairs whose field name is on a
 * fixed list and leaving out the others.
 */
#include "logique/mailto.h"

#include "logique/texte/utf8.h"
#include "logique/url/pourcent.h"

#include <array>

namespace logique {

std::string mailto_epure(const Url& url) {
    static constexpr std::array<std::string_view, 5> permis{"to", "cc", "bcc", "subject", "body"};
    std::string adresse = "mailto:" + url.chemin_opaque.value_or("");
    std::string_view requete = url.requete ? std::string_view(*url.requete) : std::string_view();
    char separateur = '?';
    while (!requete.empty()) {
        const auto fin = requete.find('&');
        const auto paire = requete.substr(0, fin);
        // The decoded name serves the comparison alone. The pair is appended still encoded, so
        // "%63c=a" passes as cc and is copied unchanged.
        const auto nom = decoder_pourcent(paire.substr(0, paire.find('=')));
        for (const auto champ : permis) {
            if (egal_sans_casse_ascii(nom, champ)) {
                adresse += separateur;
                adresse += paire;
                // "x=1&cc=a&body=b" becomes "?cc=a&body=b".
                separateur = '&';
                break;
            }
        }
        requete.remove_prefix(fin == std::string_view::npos ? requete.size() : fin + 1);
    }
    return adresse;
}

} // namespace logique
