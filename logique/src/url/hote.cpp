#include "logique/url/hote.h"

#include "idna_unicode17.h"
#include "logique/texte/utf8.h"
#include "logique/url/pourcent.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <unicode/uidna.h>
#include <vector>

namespace logique {
namespace {

constexpr bool est_chiffre(char32_t c) noexcept {
    return c >= '0' && c <= '9';
}
constexpr bool est_hex(char32_t c) noexcept {
    return est_chiffre(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr std::uint32_t valeur_hex(char32_t c) noexcept {
    if (est_chiffre(c)) {
        return c - '0';
    }
    return (c | 0x20) - 'a' + 10;
}

// "U+0000 NULL, U+0009 TAB, U+000A LF, U+000D CR, U+0020 SPACE, # / : < > ? @ [ \ ] ^ |"
constexpr std::string_view hote_interdits{"\0\t\n\r #/:<>?@[\\]^|", 17};

// One entry per byte: forbidden host code points, and forbidden domain code points (those,
// C0 controls, U+0025 (%) and U+007F DELETE). Bytes of non-ASCII code points are in neither.
struct TablesInterdits {
    std::array<bool, 256> hote{};
    std::array<bool, 256> domaine{};
};
constexpr TablesInterdits interdits = [] {
    TablesInterdits t;
    for (const char c : hote_interdits) {
        t.hote[static_cast<unsigned char>(c)] = true;
    }
    t.domaine = t.hote;
    for (std::size_t c = 0; c <= 0x1F; ++c) {
        t.domaine[c] = true;
    }
    t.domaine['%'] = true;
    t.domaine[0x7F] = true;
    return t;
}();

constexpr bool est_hote_interdit(char c) noexcept {
    return interdits.hote[static_cast<unsigned char>(c)];
}
constexpr bool est_domaine_interdit(char c) noexcept {
    return interdits.domaine[static_cast<unsigned char>(c)];
}

// --- IPv6 -------------------------------------------------------------------------------------

// The IPv6 parser, on the text between the brackets.
std::expected<Hote, ErreurUrl> analyser_ipv6(std::string_view entree) {
    const auto echec = std::unexpected(ErreurUrl::ipv6_invalide);
    std::array<std::uint16_t, 8> adresse{};
    std::size_t indice = 0;
    std::optional<std::size_t> compression;
    std::size_t p = 0;
    const auto c = [&]() -> char32_t {
        return p < entree.size() ? static_cast<unsigned char>(entree[p]) : 0xFFFFFFFF;
    };
    // "If c is U+003A (:), then: if remaining does not start with U+003A (:), failure."
    if (c() == ':') {
        if (entree.substr(1, 1) != ":") {
            return echec;
        }
        p += 2;
        compression = ++indice;
    }
    while (p < entree.size()) {
        // "If pieceIndex is 8, IPv6-too-many-pieces validation error, return failure."
        if (indice == 8) {
            return echec;
        }
        // "If c is U+003A (:), then: if compress is non-null, failure."
        if (c() == ':') {
            if (compression) {
                return echec;
            }
            ++p;
            compression = ++indice;
            continue;
        }
        std::uint32_t valeur = 0;
        std::size_t longueur = 0;
        while (longueur < 4 && est_hex(c())) {
            valeur = valeur * 0x10 + valeur_hex(c());
            ++p;
            ++longueur;
        }
        // "If c is U+002E (.)": an IPv4 address in the last two pieces.
        if (c() == '.') {
            if (longueur == 0 || indice > 6) {
                return echec;
            }
            p -= longueur;
            int nombres_vus = 0;
            while (p < entree.size()) {
                std::optional<std::uint32_t> morceau;
                if (nombres_vus > 0) {
                    if (c() == '.' && nombres_vus < 4) {
                        ++p;
                    } else {
                        return echec;
                    }
                }
                if (!est_chiffre(c())) {
                    return echec;
                }
                while (est_chiffre(c())) {
                    const std::uint32_t chiffre = c() - '0';
                    if (!morceau) {
                        morceau = chiffre;
                    } else if (*morceau == 0) {
                        return echec; // no leading zero
                    } else {
                        morceau = *morceau * 10 + chiffre;
                    }
                    if (*morceau > 255) {
                        return echec;
                    }
                    ++p;
                }
                adresse[indice] = static_cast<std::uint16_t>(adresse[indice] * 0x100 + *morceau);
                ++nombres_vus;
                if (nombres_vus == 2 || nombres_vus == 4) {
                    ++indice;
                }
            }
            if (nombres_vus != 4) {
                return echec;
            }
            break;
        }
        // "Otherwise, if c is U+003A (:): increase pointer by 1; if c is the EOF code point,
        // failure. Otherwise, if c is not the EOF code point, failure."
        if (c() == ':') {
            ++p;
            if (p >= entree.size()) {
                return echec;
            }
        } else if (p < entree.size()) {
            return echec;
        }
        adresse[indice] = static_cast<std::uint16_t>(valeur);
        ++indice;
    }
    // "If compress is non-null": move the pieces after it to the end.
    if (compression) {
        std::size_t echanges = indice - *compression;
        indice = 7;
        while (indice != 0 && echanges > 0) {
            std::swap(adresse[indice], adresse[*compression + echanges - 1]);
            --indice;
            --echanges;
        }
    } else if (indice != 8) {
        return echec;
    }
    Hote hote;
    hote.genre = Hote::Genre::ipv6;
    hote.ipv6 = adresse;
    return hote;
}

// --- IPv4 -------------------------------------------------------------------------------------

std::vector<std::string_view> decouper_points(std::string_view texte) {
    std::vector<std::string_view> parties;
    std::size_t debut = 0;
    for (;;) {
        const auto point = texte.find('.', debut);
        parties.push_back(texte.substr(debut, point - debut));
        if (point == std::string_view::npos) {
            return parties;
        }
        debut = point + 1;
    }
}

// The IPv4 number parser: decimal, octal with a leading 0, hexadecimal after "0x". Values are
// capped just above 2^32: anything that large fails the caller anyway.
std::optional<std::uint64_t> nombre_ipv4(std::string_view entree) {
    if (entree.empty()) {
        return std::nullopt;
    }
    std::uint64_t base = 10;
    if (entree.size() >= 2 && (entree.starts_with("0x") || entree.starts_with("0X"))) {
        entree.remove_prefix(2);
        base = 16;
    } else if (entree.size() >= 2 && entree.front() == '0') {
        entree.remove_prefix(1);
        base = 8;
    }
    std::uint64_t valeur = 0;
    for (const char c : entree) {
        const auto u = static_cast<unsigned char>(c);
        std::uint64_t chiffre = 0;
        if (est_chiffre(u) || (base == 16 && est_hex(u))) {
            chiffre = valeur_hex(u);
        } else {
            return std::nullopt;
        }
        if (chiffre >= base) {
            return std::nullopt;
        }
        valeur = std::min<std::uint64_t>(valeur * base + chiffre, std::uint64_t{1} << 33);
    }
    return valeur;
}

// "ends in a number": the last non-empty label is all digits or an IPv4 number.
bool finit_par_un_nombre(std::string_view texte) {
    // "If the last item in parts is the empty string: if parts's size is 1, return false;
    // remove the last item from parts."
    if (texte.ends_with('.')) {
        if (texte.size() == 1) {
            return false;
        }
        texte.remove_suffix(1);
    }
    const auto point = texte.rfind('.');
    const std::string_view derniere =
        point == std::string_view::npos ? texte : texte.substr(point + 1);
    // Digits and IPv4 numbers ("0x..." included) all start with a digit: most names stop here.
    if (derniere.empty() || !est_chiffre(static_cast<unsigned char>(derniere.front()))) {
        return false;
    }
    if (derniere.find_first_not_of("0123456789") == std::string_view::npos) {
        return true;
    }
    return nombre_ipv4(derniere).has_value();
}

std::expected<Hote, ErreurUrl> analyser_ipv4(std::string_view entree) {
    const auto echec = std::unexpected(ErreurUrl::ipv4_invalide);
    auto parties = decouper_points(entree);
    if (parties.back().empty() && parties.size() > 1) {
        parties.pop_back();
    }
    if (parties.size() > 4) {
        return echec;
    }
    std::vector<std::uint64_t> nombres;
    for (const auto partie : parties) {
        const auto n = nombre_ipv4(partie);
        if (!n) {
            return echec;
        }
        nombres.push_back(*n);
    }
    // "If any but the last item in numbers is greater than 255, return failure."
    for (std::size_t i = 0; i + 1 < nombres.size(); ++i) {
        if (nombres[i] > 255) {
            return echec;
        }
    }
    // "If the last item in numbers is greater than or equal to 256^(5 − numbers's size)".
    if (nombres.back() >= (std::uint64_t{1} << (8 * (5 - nombres.size())))) {
        return echec;
    }
    std::uint64_t ipv4 = nombres.back();
    for (std::size_t i = 0; i + 1 < nombres.size(); ++i) {
        ipv4 += nombres[i] << (8 * (3 - i));
    }
    Hote hote;
    hote.genre = Hote::Genre::ipv4;
    hote.ipv4 = static_cast<std::uint32_t>(ipv4);
    return hote;
}

// --- Domains ----------------------------------------------------------------------------------

struct FermerIdna {
    void operator()(UIDNA* idna) const noexcept { uidna_close(idna); }
};

// UTS #46 with CheckBidi and CheckJoiners, nontransitional, without STD3 rules. The object is
// immutable once open and safe to share between threads.
const UIDNA* idna() {
    static const std::unique_ptr<UIDNA, FermerIdna> instance = [] {
        UErrorCode statut = U_ZERO_ERROR;
        UIDNA* ouvert =
            uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                            &statut);
        return std::unique_ptr<UIDNA, FermerIdna>(U_SUCCESS(statut) ? ouvert : nullptr);
    }();
    return instance.get();
}

// Errors that the URL Standard's options turn off: CheckHyphens=false, VerifyDnsLength=false.
constexpr std::uint32_t erreurs_ignorees =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4 |
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

std::expected<std::string, ErreurUrl> uts46_vers_ascii(std::string_view domaine) {
    const UIDNA* uts46 = idna();
    if (uts46 == nullptr || domaine.size() > 0x7FFFFFFF) {
        return std::unexpected(ErreurUrl::domaine_invalide);
    }
    std::string sortie(domaine.size() * 4 + 64, '\0');
    for (;;) {
        UErrorCode statut = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t longueur = uidna_nameToASCII_UTF8(
            uts46, domaine.data(), static_cast<int32_t>(domaine.size()), sortie.data(),
            static_cast<int32_t>(sortie.size()), &info, &statut);
        if (statut == U_BUFFER_OVERFLOW_ERROR) {
            sortie.resize(static_cast<std::size_t>(longueur));
            continue;
        }
        if (U_FAILURE(statut) || (info.errors & ~erreurs_ignorees) != 0) {
            return std::unexpected(ErreurUrl::domaine_invalide);
        }
        sortie.resize(static_cast<std::size_t>(longueur));
        return sortie;
    }
}

// Domain to ASCII of the common case in one pass: a non-empty ASCII domain without a forbidden
// domain code point (so without "%") is its own result, lowercased. Forbidden code points are no
// letters, so they are looked for while lowercasing. False for any other domain, left to the full
// path (`resultat` then holds the domain lowercased).
bool ascii_simple(std::string_view domaine, std::string& resultat) {
    unsigned char octets = 0;
    bool interdit = false;
    // The size the callback receives may be the larger capacity (libstdc++ 12): it is not used.
    resultat.resize_and_overwrite(domaine.size(), [&](char* sortie, std::size_t) {
        for (std::size_t i = 0; i < domaine.size(); ++i) {
            sortie[i] = minuscule_ascii(domaine[i]);
            octets |= static_cast<unsigned char>(domaine[i]);
            interdit |= est_domaine_interdit(domaine[i]);
        }
        return domaine.size();
    });
    return !domaine.empty() && octets < 0x80 && !interdit;
}

std::expected<Hote, ErreurUrl> analyser_opaque(std::string_view entree) {
    // "If input contains a forbidden host code point, return failure." They are all ASCII.
    for (const char c : entree) {
        if (est_hote_interdit(c)) {
            return std::unexpected(ErreurUrl::hote_interdit);
        }
    }
    // "Return the result of running UTF-8 percent-encode on input using the C0 control
    // percent-encode set."
    Hote hote;
    hote.genre = entree.empty() ? Hote::Genre::vide : Hote::Genre::opaque;
    ajouter_pourcent(hote.nom, entree, EnsembleCodage::controle_c0);
    return hote;
}

} // namespace

std::expected<std::string, ErreurUrl> domaine_vers_ascii(std::string_view domaine) {
    std::string resultat;
    // "If domain is an ASCII string, then set result to domain, lowercased": whatever Unicode
    // ToASCII would say of its "xn--" labels, as browsers do (web compatibility). UTS #46 maps
    // ASCII to itself lowercased, so the ICU call is needed for non-ASCII domains only.
    if (ascii_simple(domaine, resultat)) {
        return resultat;
    }
    if (std::ranges::any_of(domaine,
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        auto converti = uts46_vers_ascii(mapper_uts46_unicode17(domaine));
        if (!converti) {
            return converti;
        }
        resultat = std::move(*converti);
    }
    // "If result is the empty string, domain-to-ASCII validation error, return failure."
    if (resultat.empty()) {
        return std::unexpected(ErreurUrl::domaine_invalide);
    }
    // "If result contains a forbidden domain code point, return failure."
    if (std::ranges::any_of(resultat, est_domaine_interdit)) {
        return std::unexpected(ErreurUrl::hote_interdit);
    }
    return resultat;
}

std::expected<Hote, ErreurUrl> analyser_hote(std::string_view entree, bool opaque) {
    // "If input starts with U+005B ([), then: if input does not end with U+005D (]), failure."
    if (!entree.empty() && entree.front() == '[') {
        if (entree.size() < 2 || entree.back() != ']') {
            return std::unexpected(ErreurUrl::ipv6_invalide);
        }
        return analyser_ipv6(entree.substr(1, entree.size() - 2));
    }
    if (opaque) {
        return analyser_opaque(entree);
    }
    // An ASCII input without "%" is its own percent-decoding and UTF-8 decoding: the common case
    // is done in one pass.
    std::string ascii;
    if (!ascii_simple(entree, ascii)) {
        // "Let domain be the result of running UTF-8 decode without BOM on the percent-decoding
        // of input."
        auto converti = domaine_vers_ascii(utf8_remplace(decoder_pourcent(entree)));
        if (!converti) {
            return std::unexpected(converti.error());
        }
        ascii = std::move(*converti);
    }
    // "If asciiDomain ends in a number, return the result of IPv4 parsing asciiDomain."
    if (finit_par_un_nombre(ascii)) {
        return analyser_ipv4(ascii);
    }
    Hote hote;
    hote.genre = Hote::Genre::domaine;
    hote.nom = std::move(ascii);
    return hote;
}

std::size_t ecrire_adresse_ip(const Hote& hote, char* sortie) {
    char* p = sortie;
    const auto nombre = [&p](unsigned valeur, int base) {
        p = std::to_chars(p, p + 8, valeur, base).ptr;
    };
    if (hote.genre == Hote::Genre::ipv4) {
        for (int decalage = 24; decalage >= 0; decalage -= 8) {
            nombre((hote.ipv4 >> decalage) & 0xFF, 10);
            if (decalage > 0) {
                *p++ = '.';
            }
        }
        return static_cast<std::size_t>(p - sortie);
    }
    // "Let compress be the index of the first item of the longest sequence of 0 pieces that is
    // longer than 1."
    std::optional<std::size_t> compression;
    std::size_t meilleure = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t j = i;
        while (j < 8 && hote.ipv6[j] == 0) {
            ++j;
        }
        if (j - i > meilleure) {
            meilleure = j - i;
            compression = i;
        }
        i = (j == i) ? i + 1 : j;
    }
    *p++ = '[';
    for (std::size_t i = 0; i < 8; ++i) {
        if (compression && i == *compression) {
            *p++ = ':';
            if (i == 0) {
                *p++ = ':';
            }
            i += meilleure - 1;
            continue;
        }
        nombre(hote.ipv6[i], 16);
        if (i != 7) {
            *p++ = ':';
        }
    }
    *p++ = ']';
    return static_cast<std::size_t>(p - sortie);
}

std::string serialiser_hote(const Hote& hote) {
    if (hote.genre == Hote::Genre::ipv4 || hote.genre == Hote::Genre::ipv6) {
        std::array<char, taille_max_adresse_ip> texte{};
        return std::string(texte.data(), ecrire_adresse_ip(hote, texte.data()));
    }
    return hote.nom;
}

} // namespace logique
