// The basic URL parser of the WHATWG URL Standard, state by state, without the state override
// that only the URL API's setters use. Input is always UTF-8, so the query is encoded as it is
// read rather than buffered.
//
// The parser works on the UTF-8 bytes, made valid first: every code point the states look for is
// ASCII, and UTF-8 percent-encoding a non-ASCII code point encodes each of its bytes, so a byte
// at a time gives what a code point at a time would. States that only append (scheme, path
// segment, query, fragment...) take their whole run of bytes in one step.
#include "logique/url/url.h"

#include "logique/texte/utf8.h"
#include "logique/url/hote.h"
#include "logique/url/pourcent.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace logique {
namespace {

// Past the last byte; no byte can equal it.
constexpr char32_t fin = 0x100;

constexpr bool est_alpha(char32_t c) noexcept {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
constexpr bool est_chiffre(char32_t c) noexcept {
    return c >= '0' && c <= '9';
}
constexpr char minuscule(char32_t c) noexcept {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
}

// "A Windows drive letter is two code points, of which the first is an ASCII alpha and the
// second is either U+003A (:) or U+007C (|)."
template <typename Texte> bool est_lecteur_windows(const Texte& s) {
    return s.size() == 2 && est_alpha(static_cast<char32_t>(s[0])) && (s[1] == ':' || s[1] == '|');
}
bool est_lecteur_windows_normalise(std::string_view s) {
    return est_lecteur_windows(s) && s[1] == ':';
}
// "starts with a Windows drive letter": a drive letter, then nothing or one of / \ ? #.
bool commence_par_lecteur_windows(std::string_view s) {
    return s.size() >= 2 && est_lecteur_windows(s.substr(0, 2)) &&
           (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

// Compared as a view: a length check and four bytes, where comparing with the string calls out.
bool est_fichier(std::string_view schema) {
    return schema == "file";
}

bool est_point_simple(std::string_view s) {
    if (s.empty() || (s[0] != '.' && s[0] != '%')) {
        return false;
    }
    return s == "." || egal_sans_casse_ascii(s, "%2e");
}
bool est_double_point(std::string_view s) {
    if (s.size() < 2 || (s[0] != '.' && s[0] != '%')) {
        return false;
    }
    return s == ".." || egal_sans_casse_ascii(s, ".%2e") || egal_sans_casse_ascii(s, "%2e.") ||
           egal_sans_casse_ascii(s, "%2e%2e");
}

std::string minuscules(std::string_view s) {
    std::string sortie(s.size(), '\0');
    for (std::size_t i = 0; i < s.size(); ++i) {
        sortie[i] = minuscule(static_cast<unsigned char>(s[i]));
    }
    return sortie;
}

// Classes of the bytes that end a run in some state, one bit each, so that a run is found with
// one table lookup a byte.
enum Classe : std::uint8_t {
    fin_de_partie = 1,     // / ? #: end of an authority, host, port or path segment
    barre_inverse = 2,     // \ : the same for special URLs
    fin_chemin_opaque = 4, // ? # space
    classe_arobase = 8,    // @: user information before it
    coder_chemin = 16,     // in the path percent-encode set
};

constexpr std::array<std::uint8_t, 256> classes = [] {
    std::array<std::uint8_t, 256> t{};
    const auto marquer = [&t](std::string_view octets, Classe classe) {
        for (const char c : octets) {
            t[static_cast<unsigned char>(c)] |= classe;
        }
    };
    marquer("/?#", fin_de_partie);
    marquer("\\", barre_inverse);
    marquer("?# ", fin_chemin_opaque);
    marquer("@", classe_arobase);
    for (std::size_t octet = 0; octet < t.size(); ++octet) {
        if (dans_ensemble(EnsembleCodage::chemin, static_cast<unsigned char>(octet))) {
            t[octet] |= coder_chemin;
        }
    }
    return t;
}();

constexpr std::uint8_t classe(char c) noexcept {
    return classes[static_cast<unsigned char>(c)];
}

// The first byte from `debut` in one of the classes of `masque`, or the end of the input.
std::size_t chercher(std::string_view s, std::size_t debut, std::uint8_t masque) noexcept {
    // Four bytes a test while they last: one branch instead of four.
    for (; debut + 4 <= s.size(); debut += 4) {
        const char* o = s.data() + debut;
        if (((classe(o[0]) | classe(o[1]) | classe(o[2]) | classe(o[3])) & masque) != 0) {
            break;
        }
    }
    while (debut < s.size() && (classe(s[debut]) & masque) == 0) {
        ++debut;
    }
    return debut;
}

enum class Etat {
    debut_schema,
    schema,
    sans_schema,
    relatif_special_ou_autorite,
    chemin_ou_autorite,
    relatif,
    barre_relative,
    barres_autorite_speciale,
    ignorer_barres_autorite_speciale,
    autorite,
    hote,
    port,
    fichier,
    barre_fichier,
    hote_fichier,
    debut_chemin,
    chemin,
    chemin_opaque,
    requete,
    fragment,
};

class Analyseur {
public:
    // Fills `url`, which starts empty.
    Analyseur(std::string_view entree, const Url* base, Url& url)
        : entree_(entree), base_(base), url_(url) {}

    std::expected<void, ErreurUrl> executer() {
        // "Keep running the state machine. If after a run pointer points to the EOF code point,
        // go to the next step. Otherwise, increase pointer by 1 and continue."
        // The pointer is unsigned: "decrease pointer by 1" at 0 wraps around and the increase
        // brings it back to 0, as the Standard's -1 then +1 does.
        for (;;) {
            const char32_t c = p_ < entree_.size() ? static_cast<unsigned char>(entree_[p_]) : fin;
            if (auto r = pas(c); !r || p_ == entree_.size()) {
                return r;
            }
            ++p_;
        }
    }

private:
    using Resultat = std::expected<void, ErreurUrl>;

    Resultat pas(char32_t c) {
        switch (etat_) {
        case Etat::debut_schema:
            return debut_schema(c);
        case Etat::schema:
            return schema(c);
        case Etat::sans_schema:
            return sans_schema(c);
        case Etat::relatif_special_ou_autorite:
            return relatif_special_ou_autorite(c);
        case Etat::chemin_ou_autorite:
            return chemin_ou_autorite(c);
        case Etat::relatif:
            return relatif(c);
        case Etat::barre_relative:
            return barre_relative(c);
        case Etat::barres_autorite_speciale:
            return barres_autorite_speciale(c);
        case Etat::ignorer_barres_autorite_speciale:
            return ignorer_barres_autorite_speciale(c);
        case Etat::autorite:
            return autorite(c);
        case Etat::hote:
            return hote(c);
        case Etat::port:
            return port(c);
        case Etat::fichier:
            return fichier(c);
        case Etat::barre_fichier:
            return barre_fichier(c);
        case Etat::hote_fichier:
            return hote_fichier(c);
        case Etat::debut_chemin:
            return debut_chemin(c);
        case Etat::chemin:
            return chemin(c);
        case Etat::chemin_opaque:
            return chemin_opaque(c);
        case Etat::requete:
            return requete(c);
        case Etat::fragment:
            return fragment(c);
        }
        return {};
    }

    // "remaining": the code points after the pointer.
    std::string_view reste() const {
        return p_ < entree_.size() ? entree_.substr(p_ + 1) : std::string_view{};
    }
    // Whether c is a path segment separator: / and, for special URLs, \.
    bool est_barre(char32_t c) const { return c == '/' || (special() && c == '\\'); }
    // The classes that end an authority, host, port or path segment: / ? # and, for special
    // URLs, \.
    std::uint8_t fins_de_partie() const {
        return special() ? fin_de_partie | barre_inverse : fin_de_partie;
    }
    std::size_t fin_d_autorite(std::size_t debut) const {
        return chercher(entree_, debut, fins_de_partie());
    }
    bool special() const { return special_; }
    void fixer_schema(std::string schema) {
        url_.schema = std::move(schema);
        special_ = est_schema_special(url_.schema);
    }
    bool base_fichier() const { return base_ != nullptr && est_fichier(base_->schema); }
    void revenir() { --p_; } // "decrease pointer by 1"

    void commencer_requete() {
        url_.requete.emplace();
        etat_ = Etat::requete;
    }
    void commencer_fragment() {
        url_.fragment.emplace();
        etat_ = Etat::fragment;
    }

    // "shorten url's path": drop the last segment, except a lone drive letter of a file URL.
    void raccourcir_chemin() {
        if (est_fichier(url_.schema) && url_.chemin.size() == 1 &&
            est_lecteur_windows_normalise(url_.chemin.front())) {
            return;
        }
        if (!url_.chemin.empty()) {
            url_.chemin.pop_back();
        }
    }

    void copier_autorite_de_base() {
        url_.utilisateur = base_->utilisateur;
        url_.mot_de_passe = base_->mot_de_passe;
        url_.hote = base_->hote;
        url_.port = base_->port;
    }

    // scheme start state
    Resultat debut_schema(char32_t c) {
        // "If c is an ASCII alpha, append c, lowercased, to buffer, and set state to scheme
        // state. Otherwise, set state to no scheme state and decrease pointer by 1."
        if (est_alpha(c)) {
            debut_schema_ = p_; // the buffer is the input from here, lowercased at the ":"
            etat_ = Etat::schema;
        } else {
            etat_ = Etat::sans_schema;
            revenir();
        }
        return {};
    }

    // scheme state
    Resultat schema(char32_t) {
        // "If c is an ASCII alphanumeric, U+002B (+), U+002D (-), or U+002E (.), append c,
        // lowercased, to buffer."
        while (p_ < entree_.size()) {
            const char32_t c = static_cast<unsigned char>(entree_[p_]);
            if (!(est_alpha(c) || est_chiffre(c) || c == '+' || c == '-' || c == '.')) {
                break;
            }
            ++p_;
        }
        if (p_ == entree_.size() || entree_[p_] != ':') {
            // "Otherwise, set buffer to the empty string, state to no scheme state, and start
            // over (from the first code point in input)."
            etat_ = Etat::sans_schema;
            p_ = static_cast<std::size_t>(-1);
            return {};
        }
        // "Otherwise, if c is U+003A (:): set url's scheme to buffer."
        fixer_schema(minuscules(entree_.substr(debut_schema_, p_ - debut_schema_)));
        if (est_fichier(url_.schema)) {
            etat_ = Etat::fichier;
        } else if (special() && base_ != nullptr && base_->schema == url_.schema) {
            etat_ = Etat::relatif_special_ou_autorite;
        } else if (special()) {
            etat_ = Etat::barres_autorite_speciale;
        } else if (reste().starts_with('/')) {
            etat_ = Etat::chemin_ou_autorite;
            ++p_;
        } else {
            // "Otherwise, set url's path to the empty string and set state to opaque path
            // state."
            url_.chemin_opaque.emplace();
            etat_ = Etat::chemin_opaque;
        }
        return {};
    }

    // no scheme state
    Resultat sans_schema(char32_t c) {
        // "If base is null, or base has an opaque path and c is not U+0023 (#),
        // missing-scheme-non-relative-URL validation error, return failure."
        if (base_ == nullptr || (base_->chemin_opaque && c != '#')) {
            return std::unexpected(ErreurUrl::schema_absent);
        }
        if (base_->chemin_opaque) {
            // "Otherwise, if base has an opaque path and c is U+0023 (#), set url's scheme to
            // base's scheme, url's path to base's path, url's query to base's query, url's
            // fragment to the empty string, and set state to fragment state."
            fixer_schema(base_->schema);
            url_.chemin_opaque = base_->chemin_opaque;
            url_.requete = base_->requete;
            commencer_fragment();
            return {};
        }
        // "Otherwise, if base's scheme is not "file", set state to relative state [...];
        // otherwise, set state to file state. Decrease pointer by 1."
        etat_ = base_fichier() ? Etat::fichier : Etat::relatif;
        revenir();
        return {};
    }

    // special relative or authority state
    Resultat relatif_special_ou_autorite(char32_t c) {
        // "If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
        // authority ignore slashes state and increase pointer by 1. Otherwise, set state to
        // relative state and decrease pointer by 1."
        if (c == '/' && reste().starts_with('/')) {
            etat_ = Etat::ignorer_barres_autorite_speciale;
            ++p_;
        } else {
            etat_ = Etat::relatif;
            revenir();
        }
        return {};
    }

    // path or authority state
    Resultat chemin_ou_autorite(char32_t c) {
        // "If c is U+002F (/), then set state to authority state. Otherwise, set state to path
        // state, and decrease pointer by 1."
        if (c == '/') {
            etat_ = Etat::autorite;
        } else {
            etat_ = Etat::chemin;
            revenir();
        }
        return {};
    }

    // relative state
    Resultat relatif(char32_t c) {
        // "Set url's scheme to base's scheme."
        fixer_schema(base_->schema);
        // "If c is U+002F (/), then set state to relative slash state. Otherwise, if url is
        // special and c is U+005C (\), [...] set state to relative slash state."
        if (c == '/' || (special() && c == '\\')) {
            etat_ = Etat::barre_relative;
            return {};
        }
        // "Otherwise: set url's username, password, host, port to base's, url's path to a clone
        // of base's path, and url's query to base's query."
        copier_autorite_de_base();
        url_.chemin = base_->chemin;
        url_.requete = base_->requete;
        if (c == '?') {
            commencer_requete();
        } else if (c == '#') {
            commencer_fragment();
        } else if (c != fin) {
            // "Otherwise, if c is not the EOF code point: set url's query to null, shorten
            // url's path, set state to path state and decrease pointer by 1."
            url_.requete.reset();
            raccourcir_chemin();
            etat_ = Etat::chemin;
            revenir();
        }
        return {};
    }

    // relative slash state
    Resultat barre_relative(char32_t c) {
        // "If url is special and c is U+002F (/) or U+005C (\): set state to special authority
        // ignore slashes state."
        if (special() && (c == '/' || c == '\\')) {
            etat_ = Etat::ignorer_barres_autorite_speciale;
        } else if (c == '/') {
            // "Otherwise, if c is U+002F (/), then set state to authority state."
            etat_ = Etat::autorite;
        } else {
            // "Otherwise, set url's username, password, host, port to base's, state to path
            // state, and then, decrease pointer by 1."
            copier_autorite_de_base();
            etat_ = Etat::chemin;
            revenir();
        }
        return {};
    }

    // special authority slashes state
    Resultat barres_autorite_speciale(char32_t c) {
        // "If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
        // authority ignore slashes state and increase pointer by 1. Otherwise, [...] set state
        // to special authority ignore slashes state and decrease pointer by 1."
        etat_ = Etat::ignorer_barres_autorite_speciale;
        if (c == '/' && reste().starts_with('/')) {
            ++p_;
        } else {
            revenir();
        }
        return {};
    }

    // special authority ignore slashes state
    Resultat ignorer_barres_autorite_speciale(char32_t c) {
        // "If c is neither U+002F (/) nor U+005C (\), then set state to authority state and
        // decrease pointer by 1. Otherwise, validation error."
        if (c != '/' && c != '\\') {
            etat_ = Etat::autorite;
            revenir();
        }
        return {};
    }

    // authority state
    Resultat autorite(char32_t) {
        // The buffer runs to the end of the authority: "If c is the EOF code point, U+002F (/),
        // U+003F (?), or U+0023 (#), or url is special and c is U+005C (\)".
        const std::uint8_t fins = fins_de_partie();
        std::size_t arobase = std::string_view::npos;
        fin_autorite_ = p_;
        while ((fin_autorite_ = chercher(entree_, fin_autorite_, fins | classe_arobase)) <
                   entree_.size() &&
               entree_[fin_autorite_] == '@') {
            arobase = fin_autorite_++ - p_;
        }
        const auto texte = entree_.substr(p_, fin_autorite_ - p_);
        // "If c is U+0040 (@)": the buffer up to the last "@" is the user information. Each
        // earlier "@" ("If atSignSeen is true, then prepend "%40" to buffer") and each ":" past
        // the first (which starts the password) are in the userinfo percent-encode set.
        if (arobase != std::string_view::npos) {
            const auto infos = texte.substr(0, arobase);
            const auto deux_points = infos.find(':');
            ajouter_pourcent(url_.utilisateur, infos.substr(0, deux_points),
                             EnsembleCodage::infos_utilisateur);
            if (deux_points != std::string_view::npos) {
                ajouter_pourcent(url_.mot_de_passe, infos.substr(deux_points + 1),
                                 EnsembleCodage::infos_utilisateur);
            }
            // "If atSignSeen is true and buffer is the empty string, host-missing validation
            // error, return failure."
            if (arobase + 1 == texte.size()) {
                return std::unexpected(ErreurUrl::hote_absent);
            }
            p_ += arobase + 1;
        }
        // "Decrease pointer by buffer's code point length + 1, set buffer to the empty string,
        // and set state to host state": the host state starts after the last "@".
        etat_ = Etat::hote;
        revenir();
        return {};
    }

    // host state
    Resultat hote(char32_t) {
        // "If c is U+005B ([), set insideBrackets to true. If c is U+005D (]), set
        // insideBrackets to false. Append c to buffer." The buffer ends at a ":" outside
        // brackets or at the end of the authority (found by the authority state).
        const std::size_t debut = p_;
        const auto autorite = entree_.substr(debut, fin_autorite_ - debut);
        if (autorite.find('[') == std::string_view::npos) {
            p_ = debut + std::min(autorite.find(':'), autorite.size());
        } else {
            bool entre_crochets = false;
            for (; p_ < fin_autorite_; ++p_) {
                const char c = entree_[p_];
                if (c == ':' && !entre_crochets) {
                    break;
                }
                entre_crochets = c == '[' || (entre_crochets && c != ']');
            }
        }
        const auto tampon = entree_.substr(debut, p_ - debut);
        if (p_ < entree_.size() && entree_[p_] == ':') {
            // "If buffer is the empty string, host-missing validation error, return failure."
            if (tampon.empty()) {
                return std::unexpected(ErreurUrl::hote_absent);
            }
            return fixer_hote(tampon, Etat::port);
        }
        revenir();
        // "If url is special and buffer is the empty string, host-missing validation error,
        // return failure."
        if (special() && tampon.empty()) {
            return std::unexpected(ErreurUrl::hote_absent);
        }
        return fixer_hote(tampon, Etat::debut_chemin);
    }

    // "Let host be the result of host parsing buffer with url is not special."
    Resultat fixer_hote(std::string_view tampon, Etat suivant) {
        auto analyse = analyser_hote(tampon, !special());
        if (!analyse) {
            return std::unexpected(analyse.error());
        }
        url_.hote = std::move(*analyse);
        etat_ = suivant;
        return {};
    }

    // port state
    Resultat port(char32_t) {
        // "If c is an ASCII digit, append c to buffer."
        const std::size_t debut = p_;
        while (p_ < entree_.size() && est_chiffre(static_cast<unsigned char>(entree_[p_]))) {
            ++p_;
        }
        const auto tampon = entree_.substr(debut, p_ - debut);
        if (p_ != fin_d_autorite(p_)) {
            return std::unexpected(ErreurUrl::port_invalide);
        }
        if (!tampon.empty()) {
            // "Let port be the mathematical integer value that is represented by buffer in
            // radix-10. If port is greater than 2^16 − 1, port-out-of-range validation error,
            // return failure."
            std::uint32_t valeur = 0;
            for (const char chiffre : tampon) {
                valeur = valeur * 10 + static_cast<std::uint32_t>(chiffre - '0');
                if (valeur > 0xFFFF) {
                    return std::unexpected(ErreurUrl::port_hors_limites);
                }
            }
            // "Set url's port to null, if port is url's scheme's default port; otherwise to
            // port."
            const auto port = static_cast<std::uint16_t>(valeur);
            if (port_par_defaut(url_.schema) == port) {
                url_.port.reset();
            } else {
                url_.port = port;
            }
        }
        etat_ = Etat::debut_chemin;
        revenir();
        return {};
    }

    // file state
    Resultat fichier(char32_t c) {
        // "Set url's scheme to "file". Set url's host to the empty string."
        fixer_schema("file");
        url_.hote = Hote{};
        if (c == '/' || c == '\\') {
            etat_ = Etat::barre_fichier;
            return {};
        }
        if (!base_fichier()) {
            etat_ = Etat::chemin;
            revenir();
            return {};
        }
        // "Otherwise, if base is non-null and base's scheme is "file": set url's host to base's
        // host, url's path to a clone of base's path, and url's query to base's query."
        url_.hote = base_->hote;
        url_.chemin = base_->chemin;
        url_.requete = base_->requete;
        if (c == '?') {
            commencer_requete();
        } else if (c == '#') {
            commencer_fragment();
        } else if (c != fin) {
            // "Set url's query to null. If the code point substring from pointer to the end of
            // input does not start with a Windows drive letter, then shorten url's path.
            // Otherwise, set url's path to « »."
            url_.requete.reset();
            if (!commence_par_lecteur_windows(entree_.substr(p_))) {
                raccourcir_chemin();
            } else {
                url_.chemin.clear();
            }
            etat_ = Etat::chemin;
            revenir();
        }
        return {};
    }

    // file slash state
    Resultat barre_fichier(char32_t c) {
        if (c == '/' || c == '\\') {
            etat_ = Etat::hote_fichier;
            return {};
        }
        if (base_fichier()) {
            // "Set url's host to base's host. If the code point substring from pointer to the
            // end of input does not start with a Windows drive letter and base's path[0] is a
            // normalized Windows drive letter, then append base's path[0] to url's path."
            url_.hote = base_->hote;
            if (!commence_par_lecteur_windows(entree_.substr(p_)) && !base_->chemin.empty() &&
                est_lecteur_windows_normalise(base_->chemin.front())) {
                url_.chemin.push_back(base_->chemin.front());
            }
        }
        etat_ = Etat::chemin;
        revenir();
        return {};
    }

    // file host state
    Resultat hote_fichier(char32_t c) {
        if (c != fin && c != '/' && c != '\\' && c != '?' && c != '#') {
            tampon_.push_back(static_cast<char>(c));
            return {};
        }
        revenir();
        if (est_lecteur_windows(tampon_)) {
            // "If buffer is a Windows drive letter, file-invalid-Windows-drive-letter-host
            // validation error, set state to path state." The buffer carries on as the first
            // path segment: a (platform-independent) Windows drive letter quirk.
            segment_ = tampon_;
            tampon_.clear();
            etat_ = Etat::chemin;
            return {};
        }
        if (tampon_.empty()) {
            url_.hote = Hote{};
            etat_ = Etat::debut_chemin;
            return {};
        }
        auto analyse = analyser_hote(tampon_, false);
        if (!analyse) {
            return std::unexpected(analyse.error());
        }
        // "If host is "localhost", then set host to the empty string."
        if (analyse->genre == Hote::Genre::domaine && analyse->nom == "localhost") {
            *analyse = Hote{};
        }
        url_.hote = std::move(*analyse);
        tampon_.clear();
        etat_ = Etat::debut_chemin;
        return {};
    }

    // path start state
    Resultat debut_chemin(char32_t c) {
        if (special()) {
            // "Set state to path state. If c is neither U+002F (/) nor U+005C (\), then
            // decrease pointer by 1."
            etat_ = Etat::chemin;
            if (c != '/' && c != '\\') {
                revenir();
            }
        } else if (c == '?') {
            commencer_requete();
        } else if (c == '#') {
            commencer_fragment();
        } else if (c != fin) {
            etat_ = Etat::chemin;
            if (c != '/') {
                revenir();
            }
        }
        return {};
    }

    // path state
    Resultat chemin(char32_t c) {
        if (url_.chemin.capacity() == 0) {
            // Room for the segments of most paths at once; longer paths grow as usual.
            url_.chemin.reserve(8);
        }
        // Segment after segment: after a slash, the path state runs again on the next code point.
        for (;; c = ++p_ < entree_.size() ? static_cast<unsigned char>(entree_[p_]) : fin) {
            if (!(c == fin || est_barre(c) || c == '?' || c == '#')) {
                // "UTF-8 percent-encode c using the path percent-encode set and append the
                // result to buffer": the whole segment, its plain runs at once; c is its end.
                lire_segment();
                c = p_ < entree_.size() ? static_cast<unsigned char>(entree_[p_]) : fin;
            }
            const bool barre = est_barre(c);
            fermer_segment(barre);
            if (c == '?') {
                commencer_requete();
            } else if (c == '#') {
                commencer_fragment();
            }
            if (!barre) {
                return {};
            }
        }
    }

    void lire_segment() {
        const std::uint8_t fins = fins_de_partie();
        for (;;) {
            const std::size_t debut = p_;
            p_ = chercher(entree_, p_, fins | coder_chemin);
            segment_.append(entree_.substr(debut, p_ - debut));
            if (p_ == entree_.size() || (classe(entree_[p_]) & fins) != 0) {
                return;
            }
            ajouter_octet_pourcent(segment_, static_cast<unsigned char>(entree_[p_++]));
        }
    }

    // The buffer ends, at a slash (`barre`) or at the end of the path.
    void fermer_segment(bool barre) {
        if (est_double_point(segment_)) {
            // "Shorten url's path. If neither c is U+002F (/), nor url is special and c is
            // U+005C (\), append the empty string to url's path."
            raccourcir_chemin();
            if (!barre) {
                url_.chemin.emplace_back();
            }
        } else if (est_point_simple(segment_)) {
            if (!barre) {
                url_.chemin.emplace_back();
            }
        } else {
            // "If url's scheme is "file", url's path is empty, and buffer is a Windows drive
            // letter, then replace the second code point in buffer with U+003A (:)."
            if (url_.chemin.empty() && est_lecteur_windows(segment_) && est_fichier(url_.schema)) {
                segment_[1] = ':';
            }
            url_.chemin.push_back(std::move(segment_));
        }
        segment_.clear();
    }

    // opaque path state
    Resultat chemin_opaque(char32_t c) {
        if (c == '?') {
            commencer_requete();
        } else if (c == '#') {
            commencer_fragment();
        } else if (c == ' ') {
            // "If remaining starts with U+003F (?) or U+0023 (#), then append "%20" to url's
            // path; otherwise, append U+0020 SPACE": an opaque path never ends with a space.
            const auto suite = reste();
            const bool avant_fin = suite.starts_with('?') || suite.starts_with('#');
            *url_.chemin_opaque += avant_fin ? "%20" : " ";
        } else if (c != fin) {
            // "UTF-8 percent-encode c using the C0 control percent-encode set": up to the next
            // ? # or space.
            const std::size_t fin_suite = chercher(entree_, p_, fin_chemin_opaque);
            ajouter_pourcent(*url_.chemin_opaque, entree_.substr(p_, fin_suite - p_),
                             EnsembleCodage::controle_c0);
            p_ = fin_suite - 1;
        }
        return {};
    }

    // query state
    Resultat requete(char32_t c) {
        if (c == '#') {
            commencer_fragment();
        } else if (c != fin) {
            // "Percent-encode after encoding, with encoding, buffer, and queryPercentEncodeSet":
            // with UTF-8 that is each code point UTF-8 percent-encoded in turn, up to the "#".
            const std::size_t fin_requete = std::min(entree_.find('#', p_), entree_.size());
            ajouter_pourcent(*url_.requete, entree_.substr(p_, fin_requete - p_),
                             special() ? EnsembleCodage::requete_speciale
                                       : EnsembleCodage::requete);
            p_ = fin_requete - 1;
        }
        return {};
    }

    // fragment state
    Resultat fragment(char32_t c) {
        if (c != fin) {
            // "UTF-8 percent-encode c using the fragment percent-encode set": the rest at once.
            ajouter_pourcent(*url_.fragment, entree_.substr(p_), EnsembleCodage::fragment);
            p_ = entree_.size() - 1;
        }
        return {};
    }

    std::string_view entree_;
    const Url* base_;
    Url& url_;
    Etat etat_ = Etat::debut_schema;
    std::size_t p_ = 0;
    std::size_t debut_schema_ = 0;
    std::size_t fin_autorite_ = 0; // where the authority state saw the authority end
    std::string tampon_;           // the host of a file URL
    std::string segment_;          // the path segment being read, percent-encoded
    bool special_ = false;         // the scheme is one of the six special ones
};

// "Remove any leading and trailing C0 control or space from input. Remove all ASCII tab or
// newline from input." The input is made valid UTF-8 first, as decoding it would. The result
// is the input itself when nothing needs changing, else a copy kept in `copie`.
std::string_view preparer(std::string_view entree, std::string& copie) {
    while (!entree.empty() && static_cast<unsigned char>(entree.front()) <= 0x20) {
        entree.remove_prefix(1);
    }
    while (!entree.empty() && static_cast<unsigned char>(entree.back()) <= 0x20) {
        entree.remove_suffix(1);
    }
    // Written without branches or lookups so that the compiler can take many bytes at a time;
    // tab, LF and CR are looked for only when some byte is that low.
    unsigned char octets = 0;
    unsigned char bas = 0;
    for (const char c : entree) {
        const auto b = static_cast<unsigned char>(c);
        octets |= b;
        bas |= static_cast<unsigned char>(b <= '\r');
    }
    const auto est_blanc = [](char c) { return c == '\t' || c == '\n' || c == '\r'; };
    const bool blancs = bas != 0 && std::ranges::any_of(entree, est_blanc);
    const bool valide = octets < 0x80 || est_utf8_valide(entree);
    if (!blancs && valide) {
        return entree;
    }
    copie = valide ? std::string(entree) : utf8_remplace(std::string(entree));
    if (blancs) {
        std::erase_if(copie, est_blanc);
    }
    return copie;
}

} // namespace

std::string_view texte_erreur_url(ErreurUrl erreur) noexcept {
    switch (erreur) {
    case ErreurUrl::schema_absent:
        return "adresse relative sans base";
    case ErreurUrl::hote_absent:
        return "hôte absent";
    case ErreurUrl::hote_interdit:
        return "caractère interdit dans l'hôte";
    case ErreurUrl::domaine_invalide:
        return "nom de domaine invalide";
    case ErreurUrl::ipv4_invalide:
        return "adresse IPv4 invalide";
    case ErreurUrl::ipv6_invalide:
        return "adresse IPv6 invalide";
    case ErreurUrl::port_invalide:
        return "port invalide";
    case ErreurUrl::port_hors_limites:
        return "port hors limites";
    }
    return "adresse invalide";
}

std::expected<Url, ErreurUrl> analyser_url(std::string_view entree, const Url* base) {
    std::string copie;
    // One object returned on every path, so that the URL is built where the caller keeps it.
    std::expected<Url, ErreurUrl> resultat;
    if (auto r = Analyseur(preparer(entree, copie), base, *resultat).executer(); !r) {
        resultat = std::unexpected(r.error());
    }
    return resultat;
}

} // namespace logique
