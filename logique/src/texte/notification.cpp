/*
 * Prepares text for a notification: texte_notification cuts it and drops control characters, and
 * echapper_xml makes it fit for XML. Escaping must come after the cut, or an entity could be
 * split.
 */
#include "logique/texte/notification.h"

#include "logique/texte/utf8.h"

namespace logique {
namespace {

bool est_controle(char32_t c) noexcept {
    return (c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r') || (c >= 0x7F && c <= 0x9F);
}

void ajouter_echappe(std::string& xml, char c) {
    switch (c) {
    case '&':
        xml += "&amp;";
        break;
    case '<':
        xml += "&lt;";
        break;
    case '>':
        xml += "&gt;";
        break;
    case '"':
        xml += "&quot;";
        break;
    case '\'':
        xml += "&apos;";
        break;
    default:
        xml += c;
    }
}

} // namespace

std::string texte_notification(std::string_view texte, std::size_t longueur_max) {
    const std::u32string caracteres = decoder_utf8(texte);
    std::string affiche;
    affiche.reserve(texte.size());
    // The limit counts characters read, dropped ones included: with a limit of 3, "a", U+0001,
    // "b", "c" give "ab".
    for (std::size_t i = 0; i < caracteres.size() && i < longueur_max; ++i) {
        if (!est_controle(caracteres[i])) {
            ajouter_utf8(affiche, caracteres[i]);
        }
    }
    return affiche;
}

std::string echapper_xml(std::string_view texte) {
    std::string xml;
    xml.reserve(texte.size());
    // Going byte by byte works on UTF-8, whose multi-byte sequences contain no ASCII byte.
    for (const char c : texte) {
        ajouter_echappe(xml, c);
    }
    return xml;
}

} // namespace logique
