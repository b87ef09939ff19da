/*
 * Percent-encodes characters according to named sets and decodes them back. One lookup table per
 * set is computed at compile time, and the membership test on these tables decides what the
 * encoder escapes. Decoding yields raw octets that may not be valid UTF-8, so passing them through
 * the UTF-8 decoder is a separate step.
 */
#include "logique/pourcent.h"

#include "logique/texte.h"

#include <array>
#include <cstdint>

namespace logique {
namespace {

using Table = std::array<bool, 128>;

// The larger sets are built by falling through: the form set adds to the component set, which adds
// to the user-info set, which adds to the path set. The order of these cases therefore matters,
// and a character added to one also enters those above it. The fragment and query sets stand
// alone.
constexpr Table table_de(EnsembleCodage ensemble) {
    Table t{};
    const auto ajouter = [&t](std::string_view caracteres) {
        for (const char c : caracteres) {
            t[static_cast<unsigned char>(c)] = true;
        }
    };
    for (std::size_t c = 0; c < 0x20; ++c) {
        t[c] = true;
    }
    t[0x7F] = true;
    switch (ensemble) {
    case EnsembleCodage::controle_c0:
        break;
    case EnsembleCodage::fragment:
        ajouter(" \"<>`");
        break;
    case EnsembleCodage::requete:
        ajouter(" \"#<>");
        break;
    case EnsembleCodage::requete_speciale:
        ajouter(" \"#<>'");
        break;
    case EnsembleCodage::formulaire:
        ajouter("!'()~");
        [[fallthrough]];
    case EnsembleCodage::composant:
        ajouter("$%&+,");
        [[fallthrough]];
    case EnsembleCodage::infos_utilisateur:
        ajouter("/:;=@[\\]|");
        [[fallthrough]];
    case EnsembleCodage::chemin:
        ajouter(" \"#<>?^`{}");
        break;
    }
    return t;
}

// The set's enumerator value is the index into this array, so the order here must follow the
// enumeration.
constexpr std::array<Table, 8> tables = {
    table_de(EnsembleCodage::controle_c0), table_de(EnsembleCodage::fragment),
    table_de(EnsembleCodage::requete),     table_de(EnsembleCodage::requete_speciale),
    table_de(EnsembleCodage::chemin),      table_de(EnsembleCodage::infos_utilisateur),
    table_de(EnsembleCodage::composant),   table_de(EnsembleCodage::formulaire),
};

constexpr std::string_view hex_majuscule = "0123456789ABCDEF";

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

bool dans_ensemble(EnsembleCodage ensemble, char32_t c) noexcept {
    // The first test also guards the second: only values below 128 reach the table.
    return c >= 0x80 || tables[static_cast<std::size_t>(ensemble)][c];
}

void ajouter_code_pourcent(std::string& sortie, char32_t c, EnsembleCodage ensemble) {
    if (!dans_ensemble(ensemble, c)) {
        // A character outside the set is below 0x80, so the cast loses nothing.
        sortie.push_back(static_cast<char>(c));
        return;
    }
    std::string octets;
    ajouter_utf8(octets, c);
    // Each UTF-8 octet is escaped on its own: U+00E9 is C3 A9 and becomes "%C3%A9".
    for (const char o : octets) {
        const auto b = static_cast<unsigned char>(o);
        sortie.push_back('%');
        sortie.push_back(hex_majuscule[b >> 4]);
        sortie.push_back(hex_majuscule[b & 0x0F]);
    }
}

std::string decoder_pourcent(std::string_view octets) {
    std::string sortie;
    sortie.reserve(octets.size());
    for (std::size_t i = 0; i < octets.size(); ++i) {
        // Two characters must follow the '%'; a cut or malformed sequence such as "%4" or "%zz" is
        // copied as it stands.
        if (octets[i] == '%' && i + 2 < octets.size()) {
            const int fort = valeur_hex(octets[i + 1]);
            const int faible = valeur_hex(octets[i + 2]);
            if (fort >= 0 && faible >= 0) {
                // "%41" gives 4 * 16 + 1 = 65, the letter A. The output is not scanned again, so
                // "%2541" becomes "%41".
                sortie.push_back(static_cast<char>(fort * 16 + faible));
                i += 2;
                continue;
            }
        }
        sortie.push_back(octets[i]);
    }
    return sortie;
}

std::string utf8_remplace(std::string octets) {
    bool ascii = true;
    for (const char o : octets) {
        ascii = ascii && static_cast<unsigned char>(o) < 0x80;
    }
    // Pure ASCII would come out of the round trip unchanged, so it is returned directly.
    if (ascii) {
        return octets;
    }
    std::string sortie;
    for (const char32_t c : decoder_utf8(octets)) {
        ajouter_utf8(sortie, c);
    }
    return sortie;
}

} // namespace logique
