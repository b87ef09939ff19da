// Any text parses or fails cleanly, and a parsed URL reads back from its serialisation to the same
// URL: the serialiser's "/." for a null host and a path starting with "//" is what makes it so.
// The input is "<base>\n<relative>" when it holds a line feed (the parser drops line feeds from
// URLs anyway), else a URL parsed alone.
#include "logique/url/url.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void verifier_relecture(const logique::Url& url) {
    const std::string href = logique::serialiser_url(url);
    const auto relue = logique::analyser_url(href);
    if (!relue || logique::serialiser_url(*relue) != href || !(*relue == url)) {
        std::abort();
    }
    // The getters and the origin of any URL can be read.
    const std::string parties = logique::protocole(url) + logique::hote_et_port(url) +
                                logique::texte_chemin(url) + logique::recherche(url) +
                                logique::ancre(url) + logique::origine_serialisee(url);
    if (parties.empty()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    const auto saut = texte.find('\n');
    if (saut == std::string_view::npos) {
        if (const auto url = logique::analyser_url(texte)) {
            verifier_relecture(*url);
        }
        return 0;
    }
    const auto base = logique::analyser_url(texte.substr(0, saut));
    if (!base) {
        return 0;
    }
    verifier_relecture(*base);
    if (const auto url = logique::analyser_url(texte.substr(saut + 1), &*base)) {
        verifier_relecture(*url);
    }
    return 0;
}
