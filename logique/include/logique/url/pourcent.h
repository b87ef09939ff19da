// Percent-encoding and -decoding of URL components (WHATWG URL Standard's percent-encode sets).
#pragma once

#include <string>
#include <string_view>

namespace logique {

// Each set holds the one before it (query and fragment aside), plus a few ASCII characters;
// every set holds the C0 controls and all code points above U+007E.
enum class EnsembleCodage {
    controle_c0,
    fragment,          // + space " < > `
    requete,           // C0 + space " # < >
    requete_speciale,  // query + '
    chemin,            // query + ? ^ ` { }
    infos_utilisateur, // path + / : ; = @ [ \ ] |
    composant,         // userinfo + $ % & + ,
    formulaire,        // component + ! ' ( ) ~
};

// Whether a byte is in the set: every byte of a non-ASCII code point is, being above U+007E.
[[nodiscard]] constexpr bool dans_ensemble(EnsembleCodage ensemble, unsigned char octet) noexcept {
    const auto parmi = [octet](std::string_view octets) {
        return octets.find(static_cast<char>(octet)) != std::string_view::npos;
    };
    if (octet < 0x20 || octet > 0x7E) {
        return true;
    }
    switch (ensemble) {
    case EnsembleCodage::controle_c0:
        return false;
    case EnsembleCodage::fragment:
        return parmi(" \"<>`");
    case EnsembleCodage::requete:
        return parmi(" \"#<>");
    case EnsembleCodage::requete_speciale:
        return parmi(" \"#<>'");
    case EnsembleCodage::chemin:
        return parmi(" \"#<>?^`{}");
    case EnsembleCodage::infos_utilisateur:
        return dans_ensemble(EnsembleCodage::chemin, octet) || parmi("/:;=@[\\]|");
    case EnsembleCodage::composant:
        return dans_ensemble(EnsembleCodage::infos_utilisateur, octet) || parmi("$%&+,");
    case EnsembleCodage::formulaire:
        return dans_ensemble(EnsembleCodage::composant, octet) || parmi("!'()~");
    }
    return true;
}

// Appends one byte as "%XX" (upper-case hex).
void ajouter_octet_pourcent(std::string& sortie, unsigned char octet);

// UTF-8 percent-encodes valid UTF-8 text: each code point outside the set is appended as is,
// each byte of the others as "%XX" (upper-case hex). Every byte of a non-ASCII code point is
// above U+007E, so the text is encoded byte by byte, runs of plain bytes in one append.
void ajouter_pourcent(std::string& sortie, std::string_view utf8, EnsembleCodage ensemble);

// Percent-decodes bytes: "%XX" with two hex digits becomes that byte, anything else is kept.
[[nodiscard]] std::string decoder_pourcent(std::string_view octets);

// True when the bytes are well-formed UTF-8 (no overlong form, surrogate or code point past
// U+10FFFF).
[[nodiscard]] bool est_utf8_valide(std::string_view octets) noexcept;

// The bytes as valid UTF-8: each invalid sequence becomes U+FFFD.
[[nodiscard]] std::string utf8_remplace(std::string octets);

} // namespace logique
