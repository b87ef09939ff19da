// The basic URL parser of the WHATWG URL Standard, state by state, without the state override
// that only the URL API's setters use. Input is always UTF-8, so the query is encoded as it is
// read rather than buffered.
#include "logique/url.h"

#include "logique/hote.h"
#include "logique/pourcent.h"
#include "logique/texte.h"

namespace logique {
namespace {

// Past the last code point; beyond Unicode so that no real code point can equal it.
constexpr char32_t fin = 0x110000;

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
bool commence_par_lecteur_windows(std::u32string_view s) {
    return s.size() >= 2 && est_lecteur_windows(s.substr(0, 2)) &&
           (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

bool est_point_simple(std::string_view s) {
    return s == "." || egal_sans_casse_ascii(s, "%2e");
}
bool est_double_point(std::string_view s) {
    return s == ".." || egal_sans_casse_ascii(s, ".%2e") || egal_sans_casse_ascii(s, "%2e.") ||
           egal_sans_casse_ascii(s, "%2e%2e");
}

std::string en_ascii(std::u32string_view s) {
    std::string sortie;
    sortie.reserve(s.size());
    for (const char32_t c : s) {
        sortie.push_back(static_cast<char>(c));
    }
    return sortie;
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
    Analyseur(std::u32string entree, const Url* base) : entree_(std::move(entree)), base_(base) {}

    std::expected<Url, ErreurUrl> executer() {
        // "Keep running the state machine. If after a run pointer points to the EOF code point,
        // go to the next step. Otherwise, increase pointer by 1 and continue."
        // The pointer is unsigned: "decrease pointer by 1" at 0 wraps around and the increase
        // brings it back to 0, as the Standard's -1 then +1 does.
        for (;;) {
            const char32_t c = p_ < entree_.size() ? entree_[p_] : fin;
            if (auto r = pas(c); !r) {
                return std::unexpected(r.error());
            }
            if (p_ == entree_.size()) {
                return std::move(url_);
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
    std::u32string_view reste() const {
        return p_ < entree_.size() ? std::u32string_view(entree_).substr(p_ + 1)
                                   : std::u32string_view{};
    }
    bool special() const { return special_; }
    void fixer_schema(std::string schema) {
        url_.schema = std::move(schema);
        special_ = est_schema_special(url_.schema);
    }
    bool base_fichier() const { return base_ != nullptr && base_->schema == "file"; }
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
        if (url_.schema == "file" && url_.chemin.size() == 1 &&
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
            tampon_.push_back(static_cast<char32_t>(minuscule(c)));
            etat_ = Etat::schema;
        } else {
            etat_ = Etat::sans_schema;
            revenir();
        }
        return {};
    }

    // scheme state
    Resultat schema(char32_t c) {
        // "If c is an ASCII alphanumeric, U+002B (+), U+002D (-), or U+002E (.), append c,
        // lowercased, to buffer."
        if (est_alpha(c) || est_chiffre(c) || c == '+' || c == '-' || c == '.') {
            tampon_.push_back(static_cast<char32_t>(minuscule(c)));
            return {};
        }
        if (c != ':') {
            // "Otherwise, set buffer to the empty string, state to no scheme state, and start
            // over (from the first code point in input)."
            tampon_.clear();
            etat_ = Etat::sans_schema;
            p_ = static_cast<std::size_t>(-1);
            return {};
        }
        // "Otherwise, if c is U+003A (:): set url's scheme to buffer."
        fixer_schema(en_ascii(tampon_));
        tampon_.clear();
        if (url_.schema == "file") {
            etat_ = Etat::fichier;
        } else if (special() && base_ != nullptr && base_->schema == url_.schema) {
            etat_ = Etat::relatif_special_ou_autorite;
        } else if (special()) {
            etat_ = Etat::barres_autorite_speciale;
        } else if (reste().starts_with(U"/")) {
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
        if (c == '/' && reste().starts_with(U"/")) {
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
        if (c == '/' && reste().starts_with(U"/")) {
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
    Resultat autorite(char32_t c) {
        if (c == '@') {
            // "If atSignSeen is true, then prepend "%40" to buffer. Set atSignSeen to true."
            if (arobase_vue_) {
                tampon_.insert(0, U"%40");
            }
            arobase_vue_ = true;
            // "For each codePoint in buffer: the first U+003A (:) starts the password; others are
            // UTF-8 percent-encoded using the userinfo percent-encode set."
            for (const char32_t point : tampon_) {
                if (point == ':' && !mot_de_passe_vu_) {
                    mot_de_passe_vu_ = true;
                    continue;
                }
                ajouter_code_pourcent(mot_de_passe_vu_ ? url_.mot_de_passe : url_.utilisateur,
                                      point, EnsembleCodage::infos_utilisateur);
            }
            tampon_.clear();
            return {};
        }
        if (c == fin || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
            // "If atSignSeen is true and buffer is the empty string, host-missing validation
            // error, return failure."
            if (arobase_vue_ && tampon_.empty()) {
                return std::unexpected(ErreurUrl::hote_absent);
            }
            // "Decrease pointer by buffer's code point length + 1, set buffer to the empty
            // string, and set state to host state."
            p_ -= tampon_.size() + 1;
            tampon_.clear();
            etat_ = Etat::hote;
            return {};
        }
        tampon_.push_back(c);
        return {};
    }

    // host state
    Resultat hote(char32_t c) {
        if (c == ':' && !entre_crochets_) {
            // "If buffer is the empty string, host-missing validation error, return failure."
            if (tampon_.empty()) {
                return std::unexpected(ErreurUrl::hote_absent);
            }
            return fixer_hote(Etat::port);
        }
        if (c == fin || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
            revenir();
            // "If url is special and buffer is the empty string, host-missing validation error,
            // return failure."
            if (special() && tampon_.empty()) {
                return std::unexpected(ErreurUrl::hote_absent);
            }
            return fixer_hote(Etat::debut_chemin);
        }
        // "If c is U+005B ([), set insideBrackets to true. If c is U+005D (]), set
        // insideBrackets to false. Append c to buffer."
        if (c == '[') {
            entre_crochets_ = true;
        } else if (c == ']') {
            entre_crochets_ = false;
        }
        tampon_.push_back(c);
        return {};
    }

    // "Let host be the result of host parsing buffer with url is not special."
    Resultat fixer_hote(Etat suivant) {
        auto analyse = analyser_hote(tampon_, !special());
        if (!analyse) {
            return std::unexpected(analyse.error());
        }
        url_.hote = std::move(*analyse);
        tampon_.clear();
        etat_ = suivant;
        return {};
    }

    // port state
    Resultat port(char32_t c) {
        // "If c is an ASCII digit, append c to buffer."
        if (est_chiffre(c)) {
            tampon_.push_back(c);
            return {};
        }
        if (c == fin || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
            if (!tampon_.empty()) {
                // "Let port be the mathematical integer value that is represented by buffer in
                // radix-10. If port is greater than 2^16 − 1, port-out-of-range validation
                // error, return failure."
                std::uint32_t valeur = 0;
                for (const char32_t chiffre : tampon_) {
                    valeur = valeur * 10 + (chiffre - '0');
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
                tampon_.clear();
            }
            etat_ = Etat::debut_chemin;
            revenir();
            return {};
        }
        return std::unexpected(ErreurUrl::port_invalide);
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
            if (!commence_par_lecteur_windows(std::u32string_view(entree_).substr(p_))) {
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
            if (!commence_par_lecteur_windows(std::u32string_view(entree_).substr(p_)) &&
                !base_->chemin.empty() && est_lecteur_windows_normalise(base_->chemin.front())) {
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
            tampon_.push_back(c);
            return {};
        }
        revenir();
        if (est_lecteur_windows(tampon_)) {
            // "If buffer is a Windows drive letter, file-invalid-Windows-drive-letter-host
            // validation error, set state to path state." The buffer carries on as the first
            // path segment: a (platform-independent) Windows drive letter quirk.
            segment_ = en_ascii(tampon_);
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
        const bool barre = c == '/' || (special() && c == '\\');
        if (!(c == fin || barre || c == '?' || c == '#')) {
            // "UTF-8 percent-encode c using the path percent-encode set and append the result
            // to buffer."
            ajouter_code_pourcent(segment_, c, EnsembleCodage::chemin);
            return {};
        }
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
            if (url_.schema == "file" && url_.chemin.empty() && est_lecteur_windows(segment_)) {
                segment_[1] = ':';
            }
            url_.chemin.push_back(segment_);
        }
        segment_.clear();
        if (c == '?') {
            commencer_requete();
        } else if (c == '#') {
            commencer_fragment();
        }
        return {};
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
            const bool avant_fin = suite.starts_with(U"?") || suite.starts_with(U"#");
            *url_.chemin_opaque += avant_fin ? "%20" : " ";
        } else if (c != fin) {
            ajouter_code_pourcent(*url_.chemin_opaque, c, EnsembleCodage::controle_c0);
        }
        return {};
    }

    // query state
    Resultat requete(char32_t c) {
        if (c == '#') {
            commencer_fragment();
        } else if (c != fin) {
            // "Percent-encode after encoding, with encoding, buffer, and queryPercentEncodeSet":
            // with UTF-8 that is each code point UTF-8 percent-encoded in turn.
            ajouter_code_pourcent(*url_.requete, c,
                                  special() ? EnsembleCodage::requete_speciale
                                            : EnsembleCodage::requete);
        }
        return {};
    }

    // fragment state
    Resultat fragment(char32_t c) {
        if (c != fin) {
            ajouter_code_pourcent(*url_.fragment, c, EnsembleCodage::fragment);
        }
        return {};
    }

    std::u32string entree_;
    const Url* base_;
    Url url_;
    Etat etat_ = Etat::debut_schema;
    std::size_t p_ = 0;
    std::u32string tampon_; // scheme, authority, host, port
    std::string segment_;   // the path segment being read, percent-encoded
    bool special_ = false;  // the scheme is one of the six special ones
    bool arobase_vue_ = false;
    bool entre_crochets_ = false;
    bool mot_de_passe_vu_ = false;
};

// "Remove any leading and trailing C0 control or space from input. Remove all ASCII tab or
// newline from input."
std::u32string preparer(std::string_view entree) {
    std::u32string points = decoder_utf8(entree);
    std::size_t debut = 0;
    std::size_t fin_utile = points.size();
    while (debut < fin_utile && points[debut] <= 0x20) {
        ++debut;
    }
    while (fin_utile > debut && points[fin_utile - 1] <= 0x20) {
        --fin_utile;
    }
    std::u32string propre;
    propre.reserve(fin_utile - debut);
    for (std::size_t i = debut; i < fin_utile; ++i) {
        if (points[i] != '\t' && points[i] != '\n' && points[i] != '\r') {
            propre.push_back(points[i]);
        }
    }
    return propre;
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
    return Analyseur(preparer(entree), base).executer();
}

} // namespace logique
