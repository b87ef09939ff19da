#include "logique/pont/portee_pont.h"

#include "logique/url/url.h"

namespace logique {
namespace {

// The pattern matches the address's own scheme, host and port, as parsed: a blob: URL shares
// its origin with the page that made it but is not under the pattern.
bool meme_schema_hote_port(const Url& a, const Url& b) {
    const auto port = [](const Url& u) { return u.port ? u.port : port_par_defaut(u.schema); };
    return a.schema == b.schema && a.hote == b.hote && port(a) == port(b);
}

} // namespace

bool dans_portee_pont(std::string_view origine, std::string_view adresse) {
    const auto motif = analyser_url(origine);
    if (!motif || origine_serialisee(*motif) == "null" || motif->a_identifiants() ||
        motif->chemin != std::vector<std::string>{""} || motif->requete || motif->fragment) {
        return false;
    }
    // "https://example.com/" is not an origin text: its "/" would make the pattern "//*".
    if (origine.ends_with('/')) {
        return false;
    }
    const auto url = analyser_url(adresse);
    return url && meme_schema_hote_port(*motif, *url);
}

} // namespace logique
