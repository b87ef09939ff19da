// Debian 12 ships ICU 72, whose IDNA data is Unicode 15.0's. Browsers and the URL Standard's
// tests follow the current UTS #46 tables, which since then map a few code points that 15.0
// disallowed (Georgian capitals, U+2183, compatibility ideographs...), ignore a few format
// characters, and map U+1E9E to "ß" rather than "ss". Applying those entries before ICU gives the
// current results; ICU then finds the targets valid and leaves them as they are. Characters first
// assigned after Unicode 15.0 stay unknown to ICU 72 and keep failing, as does U+1806 (valid since
// Unicode 16). Remove this file once the build requires ICU 78 or later.
#include "idna_unicode17.h"

#include "logique/texte/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace logique {
namespace {

struct Plage {
    char32_t premier;
    char32_t dernier;
    char32_t cible; // target of `premier`, the next ones following in order; 0: ignored
};

// Table made by comparing the UTS #46 IdnaMappingTable of Unicode 15.0 with that of Unicode 17.0
// (statuses read without STD3 rules, deviations valid), keeping the entries that 17.0 maps or
// ignores.
constexpr std::array<Plage, 31> plages = {{
    {0x04C0, 0x04C0, 0x04CF},    {0x10A0, 0x10C5, 0x2D00},    {0x115F, 0x1160, 0},
    {0x17B4, 0x17B5, 0},         {0x180E, 0x180E, 0},         {0x1C89, 0x1C89, 0x1C8A},
    {0x1E9E, 0x1E9E, 0x00DF},    {0x2061, 0x2063, 0},         {0x206A, 0x206F, 0},
    {0x2132, 0x2132, 0x214E},    {0x2183, 0x2183, 0x2184},    {0x3164, 0x3164, 0},
    {0xA7CB, 0xA7CB, 0x0264},    {0xA7CC, 0xA7CC, 0xA7CD},    {0xA7CE, 0xA7CE, 0xA7CF},
    {0xA7D2, 0xA7D2, 0xA7D3},    {0xA7D4, 0xA7D4, 0xA7D5},    {0xA7DA, 0xA7DA, 0xA7DB},
    {0xA7DC, 0xA7DC, 0x019B},    {0xA7F1, 0xA7F1, 0x0073},    {0xFFA0, 0xFFA0, 0},
    {0x10D50, 0x10D65, 0x10D70}, {0x16EA0, 0x16EB8, 0x16EBB}, {0x1CCD6, 0x1CCEF, 0x0061},
    {0x1CCF0, 0x1CCF9, 0x0030},  {0x1D173, 0x1D17A, 0},       {0x2F868, 0x2F868, 0x36FC},
    {0x2F874, 0x2F874, 0x5F53},  {0x2F91F, 0x2F91F, 0x243AB}, {0x2F95F, 0x2F95F, 0x7AEE},
    {0x2F9BF, 0x2F9BF, 0x45D7},
}};

} // namespace

std::string mapper_uts46_unicode17(std::string_view domaine_utf8) {
    // Every range starts at U+04C0 or above, whose UTF-8 forms start with a byte from 0xD3 on:
    // without such a byte there is nothing to map (and invalid UTF-8 fails in ICU either way).
    if (std::ranges::none_of(domaine_utf8,
                             [](char c) { return static_cast<unsigned char>(c) >= 0xD3; })) {
        return std::string(domaine_utf8);
    }
    std::string sortie;
    sortie.reserve(domaine_utf8.size());
    for (const char32_t c : decoder_utf8(domaine_utf8)) {
        // The ranges are sorted and apart: the one that may hold c is the last starting at or
        // before it.
        const auto suivante = std::partition_point(plages.begin(), plages.end(),
                                                   [c](const Plage& p) { return p.premier <= c; });
        const Plage* trouvee = nullptr;
        if (suivante != plages.begin() && c <= std::prev(suivante)->dernier) {
            trouvee = &*std::prev(suivante);
        }
        if (trouvee == nullptr) {
            ajouter_utf8(sortie, c);
        } else if (trouvee->cible != 0) {
            ajouter_utf8(sortie, trouvee->cible + (c - trouvee->premier));
        }
    }
    return sortie;
}

} // namespace logique
