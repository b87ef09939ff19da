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

[[nodiscard]] bool dans_ensemble(EnsembleCodage ensemble, char32_t c) noexcept;

// UTF-8 percent-encodes one code point: appended as is when outside the set, else each byte of
// its UTF-8 form as "%XX" (upper-case hex).
void ajouter_code_pourcent(std::string& sortie, char32_t c, EnsembleCodage ensemble);

// Percent-decodes bytes: "%XX" with two hex digits becomes that byte, anything else is kept.
[[nodiscard]] std::string decoder_pourcent(std::string_view octets);

// The bytes as valid UTF-8: each invalid sequence becomes U+FFFD.
[[nodiscard]] std::string utf8_remplace(std::string octets);

} // namespace logique
