#include "logique/texte/texte_journal.h"

#include <array>

namespace logique {
namespace {

// Length of the UTF-8 sequence that starts with `octet` (1 for a stray byte).
std::size_t longueur_sequence(unsigned char octet) {
    if (octet >= 0xf0 && octet <= 0xf4) {
        return 4;
    }
    if (octet >= 0xe0) {
        return octet <= 0xef ? 3 : 1;
    }
    return octet >= 0xc2 ? 2 : 1;
}

void ajouter_hex(std::string& sortie, unsigned valeur, int chiffres) {
    static constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                              '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    for (int i = chiffres - 1; i >= 0; --i) {
        sortie += hex[(valeur >> (4 * i)) & 0xfu];
    }
}

} // namespace

std::string extrait_journal(std::string_view texte) {
    std::size_t position = 0;
    for (std::size_t caracteres = 0; position < texte.size(); ++caracteres) {
        if (caracteres == longueur_max_exterieur) {
            return std::string(texte.substr(0, position)) + "…";
        }
        position += longueur_sequence(static_cast<unsigned char>(texte[position]));
    }
    return std::string(texte);
}

std::string ligne_journal(std::string_view texte) {
    std::string sortie;
    sortie.reserve(texte.size());
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const auto octet = static_cast<unsigned char>(texte[i]);
        const auto suivant = i + 1 < texte.size() ? static_cast<unsigned char>(texte[i + 1]) : 0u;
        const auto troisieme = i + 2 < texte.size() ? static_cast<unsigned char>(texte[i + 2]) : 0u;
        if (octet == '\n') {
            sortie += "\\n";
        } else if (octet == '\r') {
            sortie += "\\r";
        } else if (octet == '\t') {
            sortie += "\\t";
        } else if (octet < 0x20 || octet == 0x7f) {
            sortie += "\\x";
            ajouter_hex(sortie, octet, 2);
        } else if (octet == 0xc2 && suivant >= 0x80 && suivant <= 0x9f) {
            // C1 controls, U+0080..U+009F (U+0085 is a line break to some readers).
            sortie += "\\u";
            ajouter_hex(sortie, suivant, 4);
            ++i;
        } else if (octet == 0xe2 && suivant == 0x80 && (troisieme == 0xa8 || troisieme == 0xa9)) {
            // U+2028 and U+2029, the line and paragraph separators.
            sortie += troisieme == 0xa8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            sortie += static_cast<char>(octet);
        }
    }
    return sortie;
}

} // namespace logique
