/*
 * Decodes, encodes, trims and compares UTF-8 text. Decoding goes through lire_point, which reports
 * a malformed sequence as one U+FFFD with the bytes to skip, so rogner, contient_blanc and
 * decoder_utf8 advance over bad input without failing. ajouter_utf8 is the way back, and
 * sur_une_ligne chains the two with a filter. The two comparisons work on bytes through
 * minuscule_ascii and never decode.
 */
#include "logique/texte/utf8.h"

#include <cstdint>

namespace logique {
namespace {

struct PointDeCode {
    char32_t valeur;
    std::size_t longueur; // bytes consumed; 0 only at the end of the text
    bool valide;
};

// Decodes one code point at `pos` (RFC 3629: no overlong forms, no surrogates, at most U+10FFFF).
PointDeCode lire_point(std::string_view s, std::size_t pos) noexcept {
    const auto octet = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    // pos must be below s.size(), which the callers' loops ensure. Each result consumes at least
    // one byte, so those loops always end.
    const std::uint8_t b0 = octet(pos);
    if (b0 < 0x80) {
        return {b0, 1, true};
    }
    std::size_t n = 0;
    char32_t c = 0;
    // The smallest value that needs n bytes, to catch overlong forms: 0xC0 0x80 decodes to 0,
    // below 0x80.
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2, c = b0 & 0x1Fu, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3, c = b0 & 0x0Fu, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4, c = b0 & 0x07u, minimum = 0x10000;
    } else {
        return {0xFFFD, 1, false};
    }
    for (std::size_t i = 1; i < n; ++i) {
        if (pos + i >= s.size() || (octet(pos + i) & 0xC0) != 0x80) {
            // The byte that broke the sequence is not consumed: in 0xE2 0x82 0x41, i is 2 and the
            // "A" is read next.
            return {0xFFFD, i, false};
        }
        c = (c << 6) | (octet(pos + i) & 0x3Fu);
    }
    // Here all n bytes are skipped together: 0xED 0xA0 0x80 decodes to the surrogate 0xD800 and
    // yields a single U+FFFD.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return {0xFFFD, n, false};
    }
    return {c, n, true};
}

} // namespace

bool interdit_sur_une_ligne(char32_t c) noexcept {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

std::string sur_une_ligne(std::string_view utf8) {
    std::string texte;
    texte.reserve(utf8.size());
    for (const char32_t c : decoder_utf8(utf8)) {
        // Forbidden characters are dropped, not replaced by a space: "a", a line feed and "b" give
        // "ab".
        if (!interdit_sur_une_ligne(c)) {
            ajouter_utf8(texte, c);
        }
    }
    return texte;
}

bool est_blanc(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string_view rogner(std::string_view s) noexcept {
    std::size_t debut = 0;
    while (debut < s.size()) {
        const auto p = lire_point(s, debut);
        // Malformed bytes are not white space, so they stop the trimming and stay in the result.
        if (!p.valide || !est_blanc(p.valeur)) {
            break;
        }
        debut += p.longueur;
    }
    // Walk forward to find where the trailing run of white space starts.
    std::size_t fin = debut;
    std::size_t pos = debut;
    while (pos < s.size()) {
        const auto p = lire_point(s, pos);
        pos += p.longueur;
        if (!p.valide || !est_blanc(p.valeur)) {
            // For " a b ", debut is 1 and fin ends at 4, giving "a b". A text that is all white
            // space leaves fin at debut, hence an empty view.
            fin = pos;
        }
    }
    return s.substr(debut, fin - debut);
}

bool contient_blanc(std::string_view s) noexcept {
    for (std::size_t pos = 0; pos < s.size();) {
        const auto p = lire_point(s, pos);
        if (p.valide && est_blanc(p.valeur)) {
            return true;
        }
        pos += p.longueur;
    }
    return false;
}

std::u32string decoder_utf8(std::string_view s) {
    std::u32string sortie;
    sortie.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) {
        const auto p = lire_point(s, pos);
        sortie.push_back(p.valeur);
        pos += p.longueur;
    }
    return sortie;
}

// Expects a valid code point, as decoder_utf8 produces, and does not check it. U+00E9 takes the
// two-byte branch and gives 0xC3 0xA9.
void ajouter_utf8(std::string& sortie, char32_t c) {
    const auto o = [&](char32_t v) { sortie.push_back(static_cast<char>(v)); };
    if (c < 0x80) {
        o(c);
    } else if (c < 0x800) {
        o(0xC0 | (c >> 6)), o(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        o(0xE0 | (c >> 12)), o(0x80 | ((c >> 6) & 0x3F)), o(0x80 | (c & 0x3F));
    } else {
        o(0xF0 | (c >> 18)), o(0x80 | ((c >> 12) & 0x3F)), o(0x80 | ((c >> 6) & 0x3F)),
            o(0x80 | (c & 0x3F));
    }
}

bool egal_sans_casse_ascii(std::string_view a, std::string_view b) noexcept {
    // The loop indexes b by the size of a, so unequal sizes must be turned away first.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (minuscule_ascii(a[i]) != minuscule_ascii(b[i])) {
            return false;
        }
    }
    return true;
}

bool commence_sans_casse_ascii(std::string_view texte, std::string_view prefixe) noexcept {
    return texte.size() >= prefixe.size() &&
           egal_sans_casse_ascii(texte.substr(0, prefixe.size()), prefixe);
}

} // namespace logique
