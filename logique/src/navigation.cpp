#include "logique/navigation.h"

#include "logique/adresse.h"
#include "logique/lien_appel.h"
#include "logique/pont/origines_coque.h"
#include "logique/texte/utf8.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace logique {
namespace {

DecisionNavigation autoriser() {
    return {GenreDecision::autoriser, {}, {}, Refus::schema};
}
DecisionNavigation ouvrir_dehors() {
    return {GenreDecision::ouvrir_dehors, {}, {}, Refus::schema};
}
DecisionNavigation refuser(std::string schema) {
    return {GenreDecision::refuser, {}, std::move(schema), Refus::schema};
}
DecisionNavigation refuser(Refus refus, std::string schema) {
    return {GenreDecision::refuser, {}, std::move(schema), refus};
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

// A click in the instance's own top document: the one place whose links are the instance's.
bool clic_de_l_instance(const EtatNavigation& etat, const ContexteNavigation& contexte) {
    return etat.instance && contexte.clic && contexte.clic->document_haut &&
           contexte.clic->origine == origine_instance(*etat.instance);
}

// A call link dials only for a click of the user on the instance's page: at once when the
// click was in its top document, after a question when it was in a frame. Nothing else dials,
// and nothing waits while another page is shown.
DecisionNavigation decider_lien_appel(const EtatNavigation& etat, std::string_view adresse,
                                      const ContexteNavigation& contexte) {
    auto numero = lire_lien_appel(adresse);
    if (!numero) {
        return refuser(schema_ecrit(adresse));
    }
    if (contexte.page != PageHaute::instance) {
        return refuser(Refus::appel_hors_instance, schema_ecrit(adresse));
    }
    if (contexte.redirection || !contexte.clic) {
        return refuser(Refus::appel_sans_clic, schema_ecrit(adresse));
    }
    const auto genre =
        clic_de_l_instance(etat, contexte) ? GenreDecision::composer : GenreDecision::confirmer;
    return {genre, std::move(*numero), {}, Refus::schema};
}

// The desktop gets what the user clicked, never what a page outside the instance asks for.
DecisionNavigation decider_sortie(const ContexteNavigation& contexte, std::string schema) {
    if (contexte.page == PageHaute::etrangere) {
        return refuser(Refus::sortie_hors_instance, std::move(schema));
    }
    if (contexte.redirection || !contexte.clic) {
        return refuser(Refus::sortie_sans_clic, std::move(schema));
    }
    return ouvrir_dehors();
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

// The sign-in window is the instance's to open: through a link of its own page that the user
// clicked, or through its server's redirect. A page elsewhere can neither open nor renew it.
bool ouverture_par_l_instance(const EtatNavigation& etat, const ContexteNavigation& contexte) {
    if (contexte.redirection) {
        return etat.vers_instance;
    }
    return contexte.page == PageHaute::instance && clic_de_l_instance(etat, contexte);
}

DecisionNavigation decider_cadre_principal(EtatNavigation& etat, std::string_view adresse,
                                           const ContexteNavigation& contexte,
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
        return decider_lien_appel(etat, adresse, contexte);
    }
    if (!url) {
        return refuser(schema_ecrit(adresse));
    }
    // 4. Mail goes to the mail program; 5. nothing else but the web stays.
    if (url->schema == "mailto") {
        return decider_sortie(contexte, url->schema);
    }
    if (url->schema != "http" && url->schema != "https") {
        return refuser(url->schema);
    }
    // 6. Before any set-up, the web belongs to the browser.
    if (!etat.instance) {
        return decider_sortie(contexte, url->schema);
    }
    // 7. Back on the instance: the redirection window, if any, ends.
    if (meme_origine(*url, *etat.instance)) {
        etat.echeance_redirection.reset();
        return autoriser();
    }
    if (url->schema == "https") {
        // 8. A sign-in elsewhere that the instance started, naming it as the way back, opens
        // the window.
        if (ramene_a_l_instance(*url, *etat.instance) && ouverture_par_l_instance(etat, contexte)) {
            etat.echeance_redirection = plus_duree(maintenant);
            return autoriser();
        }
        // 9. Within the window, https pages stay; they do not extend it.
        if (etat.echeance_redirection && maintenant <= *etat.echeance_redirection) {
            return autoriser();
        }
    }
    // 10. Anything else leaves for the browser and closes the window.
    etat.echeance_redirection.reset();
    return decider_sortie(contexte, url->schema);
}

} // namespace

std::optional<std::string> cle_lien(std::string_view adresse) {
    if (est_lien_appel(adresse)) {
        auto numero = lire_lien_appel(adresse);
        return numero ? std::optional("appel:" + *numero) : std::nullopt;
    }
    const auto url = analyser_url(adresse);
    return url ? std::optional(serialiser_url(*url)) : std::nullopt;
}

void noter_clic(EtatNavigation& etat, std::string_view adresse, ClicVu vu,
                std::int64_t maintenant) {
    auto cle = cle_lien(adresse);
    if (!cle) {
        return;
    }
    if (etat.clics.size() >= clics_retenus) {
        etat.clics.erase(etat.clics.begin());
    }
    etat.clics.push_back({std::move(*cle), std::move(vu), maintenant});
}

std::optional<ClicVu> prendre_clic(EtatNavigation& etat, std::string_view adresse,
                                   std::int64_t maintenant) {
    std::erase_if(etat.clics, [&](const ClicLien& clic) {
        return maintenant < clic.instant || maintenant - clic.instant > validite_clic;
    });
    const auto cle = cle_lien(adresse);
    if (!cle) {
        return std::nullopt;
    }
    for (auto it = etat.clics.rbegin(); it != etat.clics.rend(); ++it) {
        if (it->cle == *cle) {
            auto vu = std::move(it->vu);
            etat.clics.erase(std::next(it).base());
            return vu;
        }
    }
    return std::nullopt;
}

void limiter_sorties(EtatNavigation& etat, DecisionNavigation& decision, std::int64_t maintenant) {
    if (decision.genre != GenreDecision::ouvrir_dehors) {
        return;
    }
    if (etat.derniere_sortie && maintenant >= *etat.derniere_sortie &&
        maintenant - *etat.derniere_sortie < intervalle_sorties) {
        decision = refuser(Refus::sortie_trop_tot, {});
        return;
    }
    etat.derniere_sortie = maintenant;
}

DecisionNavigation decider_navigation(EtatNavigation& etat, std::string_view adresse,
                                      const ContexteNavigation& contexte, std::int64_t maintenant) {
    if (!contexte.cadre_principal) {
        return est_lien_appel(adresse) ? decider_lien_appel(etat, adresse, contexte)
                                       : refuser(schema_ecrit(adresse));
    }
    auto decision = decider_cadre_principal(etat, adresse, contexte, maintenant);
    if (decision.genre == GenreDecision::autoriser) {
        const auto url = analyser_url(adresse);
        etat.vers_instance = url && etat.instance && meme_origine(*url, *etat.instance);
    }
    return decision;
}

DecisionNavigation decider_nouvelle_fenetre(const EtatNavigation& etat, std::string_view adresse,
                                            const ContexteNavigation& contexte) {
    if (est_lien_appel(adresse)) {
        return decider_lien_appel(etat, adresse, contexte);
    }
    const auto url = analyser_url(adresse);
    if (!url) {
        return refuser(schema_ecrit(adresse));
    }
    if (url->schema == "http" || url->schema == "https" || url->schema == "mailto") {
        return decider_sortie(contexte, url->schema);
    }
    return refuser(url->schema);
}

} // namespace logique
