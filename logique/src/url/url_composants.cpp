// What a parsed URL shows: its serialisation, the getters of the URL API and its origin.
#include "logique/url/hote.h"
#include "logique/url/url.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace logique {
namespace {

struct SchemaSpecial {
    std::string_view nom;
    std::optional<std::uint16_t> port;
};

constexpr std::array<SchemaSpecial, 6> schemas_speciaux = {{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

// Writes into room reserved beforehand, without the capacity check of each string append.
class Plume {
public:
    explicit Plume(char* debut) : debut_(debut), p_(debut) {}
    Plume& operator+=(std::string_view texte) {
        p_ = std::copy(texte.begin(), texte.end(), p_);
        return *this;
    }
    Plume& operator+=(char c) {
        *p_++ = c;
        return *this;
    }
    [[nodiscard]] std::size_t longueur() const { return static_cast<std::size_t>(p_ - debut_); }

private:
    char* debut_;
    char* p_;
};

// The pieces of a serialisation, appended to a string or written with a Plume.
template <typename Sortie> void ajouter_chemin(Sortie& sortie, const Url& url) {
    if (url.chemin_opaque) {
        sortie += *url.chemin_opaque;
        return;
    }
    for (const auto& segment : url.chemin) {
        sortie += '/';
        sortie += segment;
    }
}

template <typename Sortie> void ajouter_hote(Sortie& sortie, const Hote& hote) {
    if (hote.genre == Hote::Genre::ipv4 || hote.genre == Hote::Genre::ipv6) {
        std::array<char, taille_max_adresse_ip> texte{};
        sortie += std::string_view(texte.data(), ecrire_adresse_ip(hote, texte.data()));
    } else {
        sortie += hote.nom; // domains and opaque hosts are kept serialised
    }
}

template <typename Sortie> void ajouter_port(Sortie& sortie, std::optional<std::uint16_t> port) {
    if (port) {
        std::array<char, 8> chiffres{};
        const auto fin =
            std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), *port).ptr;
        sortie += ':';
        sortie +=
            std::string_view(chiffres.data(), static_cast<std::size_t>(fin - chiffres.data()));
    }
}

std::string chemin_serialise(const Url& url) {
    std::string sortie;
    ajouter_chemin(sortie, url);
    return sortie;
}

// At least the length of the serialisation: the output is allocated once.
std::size_t taille_serialisee(const Url& url) {
    // Separators ("://", ":", "@", "/.", "?", "#"), a port, an IP address (at most 41 bytes).
    constexpr std::size_t marge = 64;
    std::size_t taille = marge + url.schema.size() + url.utilisateur.size() +
                         url.mot_de_passe.size() + (url.hote ? url.hote->nom.size() : 0) +
                         (url.chemin_opaque ? url.chemin_opaque->size() : 0) +
                         (url.requete ? url.requete->size() : 0) +
                         (url.fragment ? url.fragment->size() : 0);
    for (const auto& segment : url.chemin) {
        taille += segment.size() + 1;
    }
    return taille;
}

// Built by appending: GCC 12 at -O3 wrongly flags `"?" + texte` with -Wrestrict.
std::string prefixe(std::string_view texte, char c) {
    std::string sortie;
    sortie.reserve(texte.size() + 1);
    sortie += texte;
    sortie += c;
    return sortie;
}

std::string suffixe(char c, std::string_view texte) {
    std::string sortie;
    sortie.reserve(texte.size() + 1);
    sortie += c;
    sortie += texte;
    return sortie;
}

void ajouter_port(std::string& sortie, std::optional<std::uint16_t> port) {
    if (port) {
        sortie += ':';
        sortie += std::to_string(*port);
    }
}

} // namespace

bool est_schema_special(std::string_view schema) noexcept {
    for (const auto& s : schemas_speciaux) {
        if (s.nom == schema) {
            return true;
        }
    }
    return false;
}

std::optional<std::uint16_t> port_par_defaut(std::string_view schema) noexcept {
    for (const auto& s : schemas_speciaux) {
        if (s.nom == schema) {
            return s.port;
        }
    }
    return std::nullopt;
}

bool Url::est_special() const noexcept {
    return est_schema_special(schema);
}

std::string serialiser_url(const Url& url, bool sans_fragment) {
    std::string href;
    href.resize_and_overwrite(taille_serialisee(url), [&](char* debut, std::size_t) {
        Plume sortie(debut);
        sortie += url.schema;
        sortie += ':';
        if (url.hote) {
            sortie += "//";
            if (url.a_identifiants()) {
                sortie += url.utilisateur;
                if (!url.mot_de_passe.empty()) {
                    sortie += ':';
                    sortie += url.mot_de_passe;
                }
                sortie += '@';
            }
            ajouter_hote(sortie, *url.hote);
            ajouter_port(sortie, url.port);
        } else if (!url.chemin_opaque && url.chemin.size() > 1 && url.chemin.front().empty()) {
            // "If url's host is null, url does not have an opaque path, url's path's size is
            // greater than 1, and url's path[0] is the empty string, then append "/." to
            // output": without it the path's "//" would read back as an authority.
            sortie += "/.";
        }
        ajouter_chemin(sortie, url);
        if (url.requete) {
            sortie += '?';
            sortie += *url.requete;
        }
        if (!sans_fragment && url.fragment) {
            sortie += '#';
            sortie += *url.fragment;
        }
        return sortie.longueur();
    });
    return href;
}

std::string protocole(const Url& url) {
    return prefixe(url.schema, ':');
}

std::string hote_et_port(const Url& url) {
    if (!url.hote) {
        return {};
    }
    std::string sortie = serialiser_hote(*url.hote);
    ajouter_port(sortie, url.port);
    return sortie;
}

std::string nom_hote(const Url& url) {
    return url.hote ? serialiser_hote(*url.hote) : "";
}

std::string texte_port(const Url& url) {
    return url.port ? std::to_string(*url.port) : "";
}

std::string texte_chemin(const Url& url) {
    return chemin_serialise(url);
}

std::string recherche(const Url& url) {
    return url.requete && !url.requete->empty() ? suffixe('?', *url.requete) : "";
}

std::string ancre(const Url& url) {
    return url.fragment && !url.fragment->empty() ? suffixe('#', *url.fragment) : "";
}

Origine origine(const Url& url) {
    if (url.schema == "blob") {
        // "Let pathURL be the result of parsing the result of URL path serializing url. If
        // pathURL's scheme is "http" or "https", return pathURL's origin."
        const auto interieure = analyser_url(chemin_serialise(url));
        if (interieure && (interieure->schema == "http" || interieure->schema == "https")) {
            return origine(*interieure);
        }
        return {};
    }
    if (url.schema == "ftp" || url.schema == "http" || url.schema == "https" ||
        url.schema == "ws" || url.schema == "wss") {
        return Origine{false, url.schema, url.hote.value_or(Hote{}), url.port};
    }
    // file: "Unfortunate as it is, this is left as an exercise to the reader": opaque here.
    return {};
}

std::string serialiser_origine(const Origine& o) {
    if (o.opaque) {
        return "null";
    }
    std::string sortie = o.schema;
    sortie += "://";
    sortie += serialiser_hote(o.hote);
    ajouter_port(sortie, o.port);
    return sortie;
}

std::string origine_serialisee(const Url& url) {
    return serialiser_origine(origine(url));
}

} // namespace logique
