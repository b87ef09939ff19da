#include "logique/lien_appel.h"

#include "logique/texte/utf8.h"

#include <array>

namespace logique {
namespace {

constexpr std::array<std::string_view, 2> schemas{"tel:", "callto:"};
constexpr std::size_t chiffres_max = 32;
constexpr std::size_t joint_min = 7;
constexpr std::size_t joint_max = 15;

bool est_chiffre(char c) noexcept {
    return c >= '0' && c <= '9';
}

bool est_gardable(char c) noexcept {
    return est_chiffre(c) || c == '*' || c == '#';
}

int valeur_hexa(char c) noexcept {
    if (est_chiffre(c)) {
        return c - '0';
    }
    const char m = minuscule_ascii(c);
    return (m >= 'a' && m <= 'f') ? m - 'a' + 10 : -1;
}

// What follows "tel:" or "callto:" in the trimmed text, or nothing for another scheme.
std::optional<std::string_view> reste_apres_schema(std::string_view texte) noexcept {
    const std::string_view t = rogner(texte);
    for (const std::string_view schema : schemas) {
        if (commence_sans_casse_ascii(t, schema)) {
            return t.substr(schema.size());
        }
    }
    return std::nullopt;
}

// "%" and two hex digits give one byte; the bytes are then read as UTF-8 (U+FFFD for bad runs),
// so the result is always valid UTF-8.
std::string decoder_pourcents(std::string_view reste) {
    std::string octets;
    octets.reserve(reste.size());
    for (std::size_t i = 0; i < reste.size(); ++i) {
        if (reste[i] == '%' && i + 2 < reste.size()) {
            const int haut = valeur_hexa(reste[i + 1]);
            const int bas = valeur_hexa(reste[i + 2]);
            if (haut >= 0 && bas >= 0) {
                octets.push_back(static_cast<char>(haut * 16 + bas));
                i += 2;
                continue;
            }
        }
        octets.push_back(reste[i]);
    }
    std::string decode;
    decode.reserve(octets.size());
    for (const char32_t c : decoder_utf8(octets)) {
        ajouter_utf8(decode, c);
    }
    return decode;
}

// The value of the first ";"-separated parameter named phone-context, trimmed.
std::optional<std::string_view> valeur_contexte(std::string_view decode) noexcept {
    std::string_view zone = decode.substr(0, decode.find_first_of("?@"));
    std::size_t fin = zone.find(';');
    while (fin != std::string_view::npos) {
        zone.remove_prefix(fin + 1);
        fin = zone.find(';');
        const std::string_view morceau = zone.substr(0, fin);
        const std::size_t egal = morceau.find('=');
        if (egal == std::string_view::npos) {
            continue;
        }
        if (egal_sans_casse_ascii(rogner(morceau.substr(0, egal)), "phone-context")) {
            return rogner(morceau.substr(egal + 1));
        }
    }
    return std::nullopt;
}

// The digits of a context that is a country prefix ("+" then digits and visual separators, at
// least one digit); nothing for any other context, a domain name for instance.
std::optional<std::string> chiffres_contexte(std::string_view valeur) {
    if (valeur.size() < 2 || valeur.front() != '+') {
        return std::nullopt;
    }
    std::string chiffres;
    for (const char c : valeur.substr(1)) {
        if (est_chiffre(c)) {
            chiffres.push_back(c);
        } else if (c != '(' && c != ')' && c != '-' && c != '.') {
            return std::nullopt;
        }
    }
    if (chiffres.empty()) {
        return std::nullopt;
    }
    return chiffres;
}

// A local number made global by its country prefix, when the joined number is plausible.
std::string globaliser(const std::string& gardes, const std::string& contexte) {
    // Trunk prefixes: a North American "1" repeated in an 11-digit number, or a leading "0".
    std::string_view local = gardes;
    if (contexte.front() == '1') {
        if (gardes.size() == 11 && gardes.front() == '1') {
            local.remove_prefix(1);
        }
    } else if (!gardes.empty() && gardes.front() == '0') {
        local.remove_prefix(1);
    }
    std::string joint = contexte;
    joint.append(local);
    if (joint.size() < joint_min || joint.size() > joint_max || joint.front() == '0') {
        return gardes;
    }
    return "+" + joint;
}

} // namespace

bool est_lien_appel(std::string_view texte) {
    return reste_apres_schema(texte).has_value();
}

std::optional<std::string> lire_lien_appel(std::string_view texte) {
    // Scheme, then an optional "//" written after it.
    auto reste = reste_apres_schema(texte);
    if (!reste) {
        return std::nullopt;
    }
    if (reste->starts_with("//")) {
        reste->remove_prefix(2);
    }
    const std::string decode = decoder_pourcents(*reste);

    // The number part ends at the first parameter, query or "@".
    const std::string_view partie = std::string_view(decode).substr(0, decode.find_first_of("@;?"));
    if (partie.empty()) {
        return std::nullopt;
    }
    const bool global = rogner(partie).starts_with('+');
    std::string gardes;
    for (const char c : partie) {
        if (est_gardable(c)) {
            gardes.push_back(c);
            if (gardes.size() > chiffres_max) {
                return std::nullopt;
            }
        }
    }
    if (gardes.empty()) {
        return std::nullopt;
    }
    if (global) {
        return "+" + gardes;
    }

    // A local number: only a country-prefix phone-context can make it global.
    const auto valeur = valeur_contexte(decode);
    if (!valeur) {
        return gardes;
    }
    const auto contexte = chiffres_contexte(*valeur);
    if (!contexte || gardes.find_first_of("*#") != std::string::npos) {
        return gardes;
    }
    return globaliser(gardes, *contexte);
}

} // namespace logique
