// URLs as browsers read them (WHATWG URL Standard): parsing against an optional base, the
// serialisation (href), the getters of the URL API, origins, and form-urlencoded queries.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace logique {

// Why a text is not a URL. Validation errors that do not stop parsing are not reported.
enum class ErreurUrl {
    schema_absent,    // no scheme and no usable base
    hote_absent,      // a special URL, or user information, without a host
    hote_interdit,    // a forbidden code point in the host
    domaine_invalide, // domain to ASCII (UTS #46) failed
    ipv4_invalide,    // a host ending in a number that is no IPv4 address
    ipv6_invalide,
    port_invalide, // a port with something other than digits
    port_hors_limites,
};

[[nodiscard]] std::string_view texte_erreur_url(ErreurUrl erreur) noexcept;

struct Hote {
    enum class Genre { domaine, ipv4, ipv6, opaque, vide };
    Genre genre = Genre::vide;
    std::string nom; // domain (ASCII, lower case) or opaque host (percent-encoded)
    std::uint32_t ipv4 = 0;
    std::array<std::uint16_t, 8> ipv6{};

    friend bool operator==(const Hote&, const Hote&) = default;
};

// The host as it appears in a URL: IPv6 in brackets, in its shortest form.
[[nodiscard]] std::string serialiser_hote(const Hote& hote);

struct Url {
    // Provided, so that value-initialising a Url (as std::expected does) does not zero it
    // before constructing its members.
    Url() {} // NOLINT(modernize-use-equals-default): `= default` would zero it

    std::string schema; // lower case, without ":"
    std::string utilisateur;
    std::string mot_de_passe;
    std::optional<Hote> hote;
    std::optional<std::uint16_t> port;        // never the scheme's default port
    std::vector<std::string> chemin;          // segments, when the path is not opaque
    std::optional<std::string> chemin_opaque; // "mailto:x", "data:...": one opaque string
    std::optional<std::string> requete;
    std::optional<std::string> fragment;

    [[nodiscard]] bool est_special() const noexcept;
    [[nodiscard]] bool a_identifiants() const noexcept {
        return !utilisateur.empty() || !mot_de_passe.empty();
    }
    friend bool operator==(const Url&, const Url&) = default;
};

// Parses a URL, relative to `base` when given. The base must itself come from this parser.
[[nodiscard]] std::expected<Url, ErreurUrl> analyser_url(std::string_view entree,
                                                         const Url* base = nullptr);

[[nodiscard]] bool est_schema_special(std::string_view schema) noexcept;
[[nodiscard]] std::optional<std::uint16_t> port_par_defaut(std::string_view schema) noexcept;

// The serialisation (href); without the fragment when asked.
[[nodiscard]] std::string serialiser_url(const Url& url, bool sans_fragment = false);

// Getters of the URL API: protocol, host, hostname, port, pathname, search, hash. Username and
// password are the members themselves.
[[nodiscard]] std::string protocole(const Url& url);
[[nodiscard]] std::string hote_et_port(const Url& url);
[[nodiscard]] std::string nom_hote(const Url& url);
[[nodiscard]] std::string texte_port(const Url& url);
[[nodiscard]] std::string texte_chemin(const Url& url);
[[nodiscard]] std::string recherche(const Url& url);
[[nodiscard]] std::string ancre(const Url& url);

// Origin: a tuple (scheme, host, port) for http(s), ws(s) and ftp, opaque for anything else.
// file URLs get an opaque origin; blob URLs take the origin of the http(s) URL they wrap.
struct Origine {
    bool opaque = true;
    std::string schema;
    Hote hote;
    std::optional<std::uint16_t> port;
};

[[nodiscard]] Origine origine(const Url& url);
// ASCII serialisation: "scheme://host[:port]", or "null" for an opaque origin.
[[nodiscard]] std::string serialiser_origine(const Origine& origine);
[[nodiscard]] std::string origine_serialisee(const Url& url);

// application/x-www-form-urlencoded: name/value pairs, "+" read as a space, percent-decoded,
// invalid UTF-8 replaced by U+FFFD.
[[nodiscard]] std::vector<std::pair<std::string, std::string>>
analyser_formulaire(std::string_view texte);

} // namespace logique
