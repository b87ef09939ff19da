/*
 * Converts between raw bytes and their %XX form, and checks or repairs UTF-8. Encoding looks each
 * byte up in a table built at compile time from dans_ensemble, copies the runs that need no change
 * in one piece and appends to the caller's string. Decoding works on bytes alone, so its result
 * need not be valid UTF-8: "%FF" gives the single byte 0xFF. The functions share only constant
 * tables.
 */
#include "logique/url/pourcent.h"

#include "logique/texte/utf8.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace logique {
namespace {

// One entry per byte and set: 1 when in the set.
using Table = std::array<std::uint8_t, 256>;

constexpr Table table_de(EnsembleCodage ensemble) {
    Table t{};
    for (std::size_t octet = 0; octet < t.size(); ++octet) {
        t[octet] = dans_ensemble(ensemble, static_cast<unsigned char>(octet)) ? 1 : 0;
    }
    return t;
}

// Indexed by the numeric value of EnsembleCodage, so the order here must follow the enumerators'
// values, and a new set needs its table at the matching place.
constexpr std::array<Table, 8> tables = {
    table_de(EnsembleCodage::controle_c0), table_de(EnsembleCodage::fragment),
    table_de(EnsembleCodage::requete),     table_de(EnsembleCodage::requete_speciale),
    table_de(EnsembleCodage::chemin),      table_de(EnsembleCodage::infos_utilisateur),
    table_de(EnsembleCodage::composant),   table_de(EnsembleCodage::formulaire),
};

constexpr std::string_view hex_majuscule = "0123456789ABCDEF";

// Accepts both cases; -1 marks a character that is not a hexadecimal digit, which callers must
// test before combining two digits.
int valeur_hex(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

void ajouter_octet_pourcent(std::string& sortie, unsigned char octet) {
    const char code[3] = {'%', hex_majuscule[octet >> 4], hex_majuscule[octet & 0x0F]};
    sortie.append(code, 3);
}

void ajouter_pourcent(std::string& sortie, std::string_view utf8, EnsembleCodage ensemble) {
    const Table& table = tables[static_cast<std::size_t>(ensemble)];
    sortie.reserve(sortie.size() + utf8.size());
    std::size_t debut = 0; // start of the run of bytes kept as they are
    std::size_t i = 0;
    // The increment here steps over the byte just encoded, in line with debut = i + 1.
    for (;; ++i) {
        // Four bytes a test while they last: one branch instead of four.
        for (; i + 4 <= utf8.size(); i += 4) {
            const auto* o = reinterpret_cast<const unsigned char*>(utf8.data() + i);
            if ((table[o[0]] | table[o[1]] | table[o[2]] | table[o[3]]) != 0) {
                break;
            }
        }
        while (i < utf8.size() && table[static_cast<unsigned char>(utf8[i])] == 0) {
            ++i;
        }
        if (i == utf8.size()) {
            break;
        }
        sortie.append(utf8.data() + debut, i - debut);
        ajouter_octet_pourcent(sortie, static_cast<unsigned char>(utf8[i]));
        debut = i + 1;
    }
    // The last run, which is the whole input when no byte was encoded.
    sortie.append(utf8.data() + debut, utf8.size() - debut);
}

std::string decoder_pourcent(std::string_view octets) {
    std::string sortie;
    sortie.reserve(octets.size());
    for (std::size_t i = 0; i < octets.size(); ++i) {
        // Both digits must lie inside the input: a "%4" at the end is copied as it is.
        if (octets[i] == '%' && i + 2 < octets.size()) {
            const int fort = valeur_hex(octets[i + 1]);
            const int faible = valeur_hex(octets[i + 2]);
            if (fort >= 0 && faible >= 0) {
                // For "%C3", 12 * 16 + 3 = 195, the byte 0xC3.
                sortie.push_back(static_cast<char>(fort * 16 + faible));
                i += 2;
                continue;
            }
        }
        // A "%" without two digits is copied alone and the scan resumes just after it, so "%%41"
        // gives "%A".
        sortie.push_back(octets[i]);
    }
    return sortie;
}

bool est_utf8_valide(std::string_view octets) noexcept {
    // False past the end too, so a sequence cut short is invalid.
    const auto suite = [&](std::size_t i, unsigned min, unsigned max) {
        if (i >= octets.size()) {
            return false;
        }
        const auto b = static_cast<unsigned char>(octets[i]);
        return b >= min && b <= max;
    };
    for (std::size_t i = 0; i < octets.size();) {
        const auto b = static_cast<unsigned char>(octets[i]);
        if (b < 0x80) {
            ++i;
            // Then ASCII runs eight bytes at a time: none has its high bit set.
            std::uint64_t huit = 0;
            // memcpy allows any alignment, and byte order is irrelevant because the mask is the
            // same for each byte.
            while (i + 8 <= octets.size() &&
                   (std::memcpy(&huit, octets.data() + i, 8), (huit & 0x8080808080808080) == 0)) {
                i += 8;
            }
            continue;
        }
        // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
        std::size_t longueur = 0;
        unsigned min = 0x80;
        unsigned max = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
        if (b >= 0xC2 && b <= 0xDF) {
            longueur = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            longueur = 3;
            min = b == 0xE0 ? 0xA0 : 0x80;
            // ED 9F BF is U+D7FF; a second byte of 0xA0 would already give U+D800, the first
            // surrogate.
            max = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            longueur = 4;
            min = b == 0xF0 ? 0x90 : 0x80;
            max = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (!suite(i + 1, min, max)) {
            return false;
        }
        for (std::size_t k = 2; k < longueur; ++k) {
            if (!suite(i + k, 0x80, 0xBF)) {
                return false;
            }
        }
        i += longueur;
    }
    return true;
}

// Valid input comes back unchanged without being decoded; otherwise the result is whatever code
// points decoder_utf8 yields, encoded again.
std::string utf8_remplace(std::string octets) {
    if (est_utf8_valide(octets)) {
        return octets;
    }
    std::string sortie;
    for (const char32_t c : decoder_utf8(octets)) {
        ajouter_utf8(sortie, c);
    }
    return sortie;
}

} // namespace logique
