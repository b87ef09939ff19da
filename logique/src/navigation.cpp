#include "logique/navigation.h"

#include "logique/adresse.h"
#include "logique/lien_appel.h"
#include "logique/pont/origines_coque.h"
#include "logique/texte/utf8.h"

#include <limits>

namespace logique {
namespace {

DecisionNavigation autoriser() {
    return {GenreDecision::autoriser, {}, {}};
}
DecisionNavigation ouvrir_dehors() {
    return {GenreDecision::ouvrir_dehors, {}, {}};
}
DecisionNavigation refuser(std::string schema) {
    return {GenreDecision::refuser, {}, std::move(schema)};
}

// The scheme as written at the start of the trimmed text, lower-cased; empty when there is none.
// Used for the log line of an address the parser rejects.
std::string schema_ecrit(std::string_view texte) {
    const std::string_view t = rogner(texte);
    std::string schema;
    for (const char c : t) {
        const bool lettre = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool autre = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (c == ':' && !schema.empty()) {
            return schema;
        }
        if (!lettre && !(autre && !schema.empty())) {
            break;
        }
        schema.push_back(minuscule_ascii(c));
    }
    return {};
}

// A call link dials its number, or is refused when it carries none.
DecisionNavigation decider_lien_appel(std::string_view adresse) {
    if (auto numero = lire_lien_appel(adresse)) {
        return {GenreDecision::composer, std::move(*numero), {}};
    }
    return refuser(schema_ecrit(adresse));
}

bool est_page_locale(const Url& url) {
    if (url.schema != origines_coque::schema_pages || !url.hote) {
        return false;
    }
    const auto hote = serialiser_hote(*url.hote);
    return hote == origines_coque::hote_pages || hote == origines_coque::hote_hors_ligne;
}

// The first redirect_uri of the query that parses and points back to the instance.
bool ramene_a_l_instance(const Url& url, const Url& instance) {
    if (!url.requete) {
        return false;
    }
    for (const auto& [nom, valeur] : analyser_formulaire(*url.requete)) {
        if (nom != "redirect_uri") {
            continue;
        }
        const auto retour = analyser_url(valeur);
        if (retour && meme_origine(*retour, instance)) {
            return true;
        }
    }
    return false;
}

std::int64_t plus_duree(std::int64_t maintenant) {
    constexpr auto maximum = std::numeric_limits<std::int64_t>::max();
    return maintenant > maximum - duree_redirection ? maximum : maintenant + duree_redirection;
}

} // namespace

DecisionNavigation decider_navigation(EtatNavigation& etat, std::string_view adresse,
                                      std::int64_t maintenant) {
    const auto url = analyser_url(adresse);
    // 1. The shell's own pages, whatever their path.
    if (url && est_page_locale(*url)) {
        return autoriser();
    }
    // 2. The blank page.
    if (adresse == "about:blank") {
        return autoriser();
    }
    // 3. Call links.
    if (est_lien_appel(adresse)) {
        return decider_lien_appel(adresse);
    }
    if (!url) {
        return refuser(schema_ecrit(adresse));
    }
    // 4. Mail goes to the mail program; 5. nothing else but the web stays.
    if (url->schema == "mailto") {
        return ouvrir_dehors();
    }
    if (url->schema != "http" && url->schema != "https") {
        return refuser(url->schema);
    }
    // 6. Before any set-up, the web belongs to the browser.
    if (!etat.instance) {
        return ouvrir_dehors();
    }
    // 7. Back on the instance: the redirection window, if any, ends.
    if (meme_origine(*url, *etat.instance)) {
        etat.echeance_redirection.reset();
        return autoriser();
    }
    if (url->schema == "https") {
        // 8. A sign-in elsewhere that names the instance as its way back opens the window.
        if (ramene_a_l_instance(*url, *etat.instance)) {
            etat.echeance_redirection = plus_duree(maintenant);
            return autoriser();
        }
        // 9. Within the window, https pages stay.
        if (etat.echeance_redirection && maintenant <= *etat.echeance_redirection) {
            return autoriser();
        }
    }
    // 10. Anything else leaves for the browser and closes the window.
    etat.echeance_redirection.reset();
    return ouvrir_dehors();
}

DecisionNavigation decider_nouvelle_fenetre(std::string_view adresse, bool depuis_instance) {
    if (est_lien_appel(adresse)) {
        return depuis_instance ? decider_lien_appel(adresse) : refuser(schema_ecrit(adresse));
    }
    const auto url = analyser_url(adresse);
    if (!url) {
        return refuser(schema_ecrit(adresse));
    }
    if (url->schema == "http" || url->schema == "https" || url->schema == "mailto") {
        return ouvrir_dehors();
    }
    return refuser(url->schema);
}

} // namespace logique
