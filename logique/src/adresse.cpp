/*
 * Turns the text of an address into an https origin, and builds from it the address of the
 * softphone page. verifier_adresse passes the trimmed text through the URL parser and a chain of
 * rules, and gives back either a Url cut down to scheme, host and port or the code of the rule
 * that failed. The other functions take URLs that are already parsed: they serialise the origin,
 * append the softphone path to it, or compare two origins. Nothing is kept between calls.
 */
#include "logique/adresse.h"

#include "logique/texte/utf8.h"

namespace logique {
namespace {

bool est_bouclage(const Hote& hote) {
    switch (hote.genre) {
    case Hote::Genre::domaine:
        return egal_sans_casse_ascii(hote.nom, "localhost");
    case Hote::Genre::ipv4:
        return (hote.ipv4 >> 24) == 127;
    case Hote::Genre::ipv6:
        return hote.ipv6 == std::array<std::uint16_t, 8>{0, 0, 0, 0, 0, 0, 0, 1};
    case Hote::Genre::opaque:
    case Hote::Genre::vide:
        break;
    }
    return false;
}

} // namespace

std::string_view texte_code_adresse(CodeAdresse code) noexcept {
    switch (code) {
    case CodeAdresse::vide:
        return "vide";
    case CodeAdresse::invalide:
        return "invalide";
    case CodeAdresse::pas_https:
        return "pas_https";
    case CodeAdresse::identifiants:
        return "identifiants";
    case CodeAdresse::hote_incomplet:
        return "hote_incomplet";
    }
    return "invalide";
}

std::expected<Url, CodeAdresse> verifier_adresse(std::string_view texte) {
    // Rules in order; the first that fails decides.
    const std::string_view rogne = rogner(texte);
    if (rogne.empty()) {
        return std::unexpected(CodeAdresse::vide);
    }
    if (contient_blanc(rogne)) {
        return std::unexpected(CodeAdresse::invalide);
    }
    // A bare host name gets https; a text with "://" anywhere is taken as written.
    std::string complet;
    // Without the prefix, "exemple.fr:8443" would parse with "exemple.fr" as its scheme.
    if (rogne.find("://") == std::string_view::npos) {
        complet = "https://";
    }
    complet += rogne;
    auto url = analyser_url(complet);
    if (!url || !url->hote) {
        return std::unexpected(CodeAdresse::invalide);
    }
    // Credentials are reported before the scheme: an http link with a password says so.
    if (url->a_identifiants()) {
        return std::unexpected(CodeAdresse::identifiants);
    }
    const bool bouclage = est_bouclage(*url->hote);
    if (url->schema == "http") {
        return std::unexpected(CodeAdresse::pas_https);
    }
    if (url->schema != "https") {
        return std::unexpected(CodeAdresse::invalide);
    }
    if (bouclage) {
        return std::unexpected(CodeAdresse::hote_incomplet);
    }
    // IP addresses skip the dot rule; "intranet" and "exemple.fr." are both refused.
    if (url->hote->genre == Hote::Genre::domaine) {
        const std::string& nom = url->hote->nom;
        if (nom.find('.') == std::string::npos || nom.front() == '.' || nom.back() == '.') {
            return std::unexpected(CodeAdresse::hote_incomplet);
        }
    }
    // Any link of the portal comes down to its origin.
    url->chemin = {""};
    url->chemin_opaque.reset();
    url->requete.reset();
    url->fragment.reset();
    return std::move(*url);
}

std::string origine_instance(const Url& adresse) {
    return origine_serialisee(adresse);
}

std::string adresse_softphone(const Url& instance) {
    return origine_instance(instance) + "/telephone/";
}

// An opaque origin equals nothing, so a file URL does not even match itself.
bool meme_origine(const Url& a, const Url& b) {
    const Origine oa = origine(a);
    const Origine ob = origine(b);
    if (oa.opaque || ob.opaque) {
        return false;
    }
    // A missing port counts as the scheme's default, since the parser leaves that one out.
    return oa.schema == ob.schema && oa.hote == ob.hote &&
           oa.port.value_or(port_par_defaut(oa.schema).value_or(0)) ==
               ob.port.value_or(port_par_defaut(ob.schema).value_or(0));
}

} // namespace logique
