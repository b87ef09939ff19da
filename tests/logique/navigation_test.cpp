#include "logique/adresse.h"
#include "logique/navigation.h"

#include <gtest/gtest.h>

namespace logique {
// Found by GoogleTest next to the type, for readable failures.
void PrintTo(const DecisionNavigation& d, std::ostream* os) {
    constexpr const char* genres[] = {"autoriser", "ouvrir_dehors", "composer", "confirmer",
                                      "refuser"};
    *os << genres[static_cast<int>(d.genre)] << "(" << d.numero << d.schema << ", refus "
        << static_cast<int>(d.refus) << ")";
}
} // namespace logique

namespace {

using logique::ClicVu;
using logique::ContexteNavigation;
using logique::DecisionNavigation;
using logique::GenreDecision;
using logique::PageHaute;
using logique::Refus;

const DecisionNavigation autoriser{GenreDecision::autoriser, {}, {}};
const DecisionNavigation ouvrir_dehors{GenreDecision::ouvrir_dehors, {}, {}};
DecisionNavigation composer(std::string numero) {
    return {GenreDecision::composer, std::move(numero), {}};
}
DecisionNavigation confirmer(std::string numero) {
    return {GenreDecision::confirmer, std::move(numero), {}};
}
DecisionNavigation refuser(std::string schema, Refus refus = Refus::schema) {
    return {GenreDecision::refuser, {}, std::move(schema), refus};
}

constexpr std::string_view origine = "https://portail.example.com";
constexpr std::string_view cadre = "https://chat.example.org";
// A link the user clicked on the instance's own page: what every navigation of the first tables
// is, unless its case says otherwise.
const ContexteNavigation clic_instance{PageHaute::instance, true, false,
                                       ClicVu{std::string(origine), true}};

constexpr std::int64_t t0 = 1'750'000'000;

// "During the window" and "outside it" both need an instance and a clock.
class Navigation : public ::testing::Test {
protected:
    Navigation() {
        auto instance = logique::verifier_adresse("https://portail.example.com");
        EXPECT_TRUE(instance);
        etat.instance = *instance;
    }
    DecisionNavigation decider(std::string_view adresse, std::int64_t maintenant = t0,
                               const ContexteNavigation& contexte = clic_instance) {
        return logique::decider_navigation(etat, adresse, contexte, maintenant);
    }

    logique::EtatNavigation etat;
    static constexpr std::string_view connexion =
        "https://connexion.example.net/authorize?client_id=tel&redirect_uri="
        "https%3A%2F%2Fportail.example.com%2Fauth%2Fretour&state=x";
};

TEST_F(Navigation, DecisionsSansFenetreDeRedirection) {
    const struct {
        std::string_view adresse;
        DecisionNavigation attendue;
    } cas[] = {
        {"coque://local/index.html", autoriser},
        {"coque://local/premier.css?v=2#x", autoriser},
        {"COQUE://local/", autoriser},
        {"coque://autre/index.html", refuser("coque")},
        {"coque://LOCAL/index.html", refuser("coque")},
        {"coque-ipc://pont/bureau_etat", refuser("coque-ipc")},
        {"about:blank", autoriser},
        {"about:blank#x", refuser("about")},
        {"about:srcdoc", refuser("about")},
        {"tel:+33123456789", composer("+33123456789")},
        {"  callto:0123456789 ", composer("0123456789")},
        {"tel:", refuser("tel")},
        {"TEL:pas-de-numero", refuser("tel")},
        {"mailto:jean@example.com", ouvrir_dehors},
        {"MAILTO:jean@example.com", ouvrir_dehors},
        {"javascript:alert(1)", refuser("javascript")},
        {"data:text/html,<p>x</p>", refuser("data")},
        {"file:///etc/passwd", refuser("file")},
        {"blob:https://portail.example.com/0f1e", refuser("blob")},
        {"ftp://portail.example.com/", refuser("ftp")},
        {"https://portail.example.com/telephone/", autoriser},
        {"https://portail.example.com:443/autre?x=1#y", autoriser},
        {"https://portail.example.com:8443/", ouvrir_dehors},
        {"http://portail.example.com/telephone/", ouvrir_dehors},
        {"https://autre.example/", ouvrir_dehors},
        {"http://autre.example/", ouvrir_dehors},
        {"https://exa mple.com/", refuser("https")}, // unparsable: nothing of it is loaded
    };
    for (const auto& c : cas) {
        EXPECT_EQ(decider(c.adresse), c.attendue) << c.adresse;
        EXPECT_FALSE(etat.echeance_redirection) << c.adresse;
    }
}

TEST_F(Navigation, AvantToutReglageLeWebVaAuNavigateur) {
    etat.instance.reset();
    etat.echeance_redirection = t0 + 100; // untouched by rule 6
    EXPECT_EQ(decider("https://portail.example.com/"), ouvrir_dehors);
    EXPECT_EQ(decider(connexion), ouvrir_dehors);
    EXPECT_EQ(decider("http://autre.example/"), ouvrir_dehors);
    EXPECT_EQ(decider("coque://local/index.html"), autoriser);
    EXPECT_EQ(decider("javascript:x"), refuser("javascript"));
    EXPECT_EQ(etat.echeance_redirection, t0 + 100);
    // The first-run page is not the instance: a call link clicked there dials nothing.
    const ContexteNavigation premiere{PageHaute::coque, true, false, ClicVu{"coque://local", true}};
    EXPECT_EQ(decider("tel:112", t0, premiere), refuser("tel", Refus::appel_hors_instance));
    EXPECT_EQ(decider("https://aide.example/", t0, premiere), ouvrir_dehors);
}

TEST_F(Navigation, FenetreDeSixCentsSecondes) {
    EXPECT_EQ(decider(connexion, t0), autoriser);
    EXPECT_EQ(etat.echeance_redirection, t0 + 600);
    EXPECT_EQ(decider("https://idp.example.org/mfa", t0 + 300), autoriser);
    EXPECT_EQ(decider("https://idp.example.org/mfa", t0 + 600), autoriser);
    EXPECT_EQ(etat.echeance_redirection, t0 + 600); // rule 9 keeps the deadline
    EXPECT_EQ(decider("https://idp.example.org/mfa", t0 + 601), ouvrir_dehors);
    EXPECT_FALSE(etat.echeance_redirection);
    EXPECT_EQ(decider("https://idp.example.org/mfa", t0 + 602), ouvrir_dehors);
}

TEST_F(Navigation, LaFenetreSeRouvreEtSeFerme) {
    ASSERT_EQ(decider(connexion, t0), autoriser);
    // Returning to the instance ends the window at once.
    EXPECT_EQ(decider("https://portail.example.com/auth/retour?code=x", t0 + 10), autoriser);
    EXPECT_FALSE(etat.echeance_redirection);
    EXPECT_EQ(decider("https://idp.example.org/", t0 + 11), ouvrir_dehors);
    // A new sign-in request opens a new window from its own time.
    EXPECT_EQ(decider(connexion, t0 + 20), autoriser);
    EXPECT_EQ(etat.echeance_redirection, t0 + 620);
    // http of another origin leaves, even within the window, and closes it.
    EXPECT_EQ(decider("http://idp.example.org/", t0 + 21), ouvrir_dehors);
    EXPECT_FALSE(etat.echeance_redirection);
    EXPECT_EQ(decider("https://idp.example.org/", t0 + 22), ouvrir_dehors);
}

TEST_F(Navigation, AutresAdressesPendantLaFenetre) {
    ASSERT_EQ(decider(connexion, t0), autoriser);
    // Neither mail, call links nor refused schemes touch the window.
    EXPECT_EQ(decider("mailto:x@example.com", t0 + 1), ouvrir_dehors);
    EXPECT_EQ(decider("tel:+331", t0 + 2), composer("+331"));
    EXPECT_EQ(decider("javascript:x", t0 + 3), refuser("javascript"));
    EXPECT_EQ(etat.echeance_redirection, t0 + 600);
    EXPECT_EQ(decider("https://portail.example.com:8443/", t0 + 4), autoriser);
}

TEST_F(Navigation, RedirectUriQuiNeRamenePasALInstance) {
    const std::string_view cas[] = {
        "https://connexion.example.net/a?redirect_uri=https%3A%2F%2Fautre.example%2F",
        "https://connexion.example.net/a?redirect_uri=http%3A%2F%2Fportail.example.com%2F",
        "https://connexion.example.net/a?redirect_uri=https%3A%2F%2Fportail.example.com%3A8443",
        "https://connexion.example.net/a?redirect_uri=%2Fauth%2Fretour",
        "https://connexion.example.net/a?Redirect_URI=https%3A%2F%2Fportail.example.com%2F",
        "https://connexion.example.net/a?redirect_uri_x=https%3A%2F%2Fportail.example.com%2F",
        "https://connexion.example.net/a#redirect_uri=https%3A%2F%2Fportail.example.com%2F",
        "http://connexion.example.net/a?redirect_uri=https%3A%2F%2Fportail.example.com%2F",
    };
    for (const auto adresse : cas) {
        EXPECT_EQ(decider(adresse), ouvrir_dehors) << adresse;
        EXPECT_FALSE(etat.echeance_redirection) << adresse;
    }
}

TEST_F(Navigation, RedirectUriLuCommeUnFormulaire) {
    const std::string_view cas[] = {
        // Pairs that do not lead back are skipped, the first that does counts.
        "https://c.example.net/a?redirect_uri=nulle%20part&redirect_uri="
        "https%3A%2F%2Fportail.example.com%2F",
        "https://c.example.net/a?redirect_uri=https%3A%2F%2Fautre.example&&redirect_uri="
        "https://portail.example.com/retour",
        // "+" is a space, which the URL parser trims at the ends.
        "https://c.example.net/a?redirect_uri=+https%3A%2F%2Fportail.example.com%2F+",
        "https://c.example.net/a?x=1=2&redirect_uri=https%3A%2F%2FPORTAIL.example.com%3A443",
    };
    for (const auto adresse : cas) {
        EXPECT_EQ(decider(adresse), autoriser) << adresse;
        EXPECT_EQ(etat.echeance_redirection, t0 + 600) << adresse;
        etat.echeance_redirection.reset();
    }
}

TEST_F(Navigation, EcheanceAuBoutDuTemps) {
    constexpr auto maximum = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(decider(connexion, maximum - 10), autoriser);
    EXPECT_EQ(etat.echeance_redirection, maximum);
}

TEST(NavigationNouvelleFenetre, JamaisDeSecondeFenetre) {
    logique::EtatNavigation etat;
    etat.instance = *logique::verifier_adresse("https://portail.example.com");
    const struct {
        std::string_view adresse;
        DecisionNavigation attendue;
    } cas[] = {
        {"https://portail.example.com/telephone/", ouvrir_dehors},
        {"http://autre.example/", ouvrir_dehors},
        {"mailto:jean@example.com", ouvrir_dehors},
        {"tel:0612345678", composer("0612345678")},
        {" callto:+33612345678", composer("+33612345678")},
        {"tel:", refuser("tel")},
        {"callto:abc", refuser("callto")},
        {"about:blank", refuser("about")},
        {"coque://local/index.html", refuser("coque")},
        {"javascript:open()", refuser("javascript")},
        {"file:///etc/passwd", refuser("file")},
        {"", refuser("")},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(logique::decider_nouvelle_fenetre(etat, c.adresse, clic_instance), c.attendue)
            << c.adresse;
        // Asked by a page that is not the instance's, nothing dials and nothing leaves.
        ContexteNavigation ailleurs = clic_instance;
        ailleurs.page = PageHaute::etrangere;
        ailleurs.clic = ClicVu{"https://sso.example.net", true};
        const auto obtenue = logique::decider_nouvelle_fenetre(etat, c.adresse, ailleurs);
        if (c.attendue.genre == GenreDecision::refuser) {
            EXPECT_EQ(obtenue, c.attendue) << c.adresse;
        } else {
            EXPECT_EQ(obtenue.genre, GenreDecision::refuser) << c.adresse;
            EXPECT_TRUE(obtenue.refus == Refus::appel_hors_instance ||
                        obtenue.refus == Refus::sortie_hors_instance)
                << c.adresse;
        }
    }
}

// Who asked for a call link decides whether it dials, asks first or is refused; the same rules
// for a navigation of the page, of a frame, and a new window.
TEST_F(Navigation, LiensDAppelSelonQuiLesDemande) {
    const std::optional<ClicVu> de_l_instance{{std::string(origine), true}},
        cadre_de_l_instance{{std::string(origine), false}}, du_cadre{{std::string(cadre), false}},
        aucun;
    const struct {
        const char* quoi;
        ContexteNavigation contexte;
        DecisionNavigation attendue;
    } cas[] = {
        {"clic sur la page de l'instance",
         {PageHaute::instance, true, false, de_l_instance},
         composer("*21*0899")},
        // Only the top document's links are the instance's own; its frames' are asked about.
        {"clic dans un cadre de l'instance",
         {PageHaute::instance, false, false, cadre_de_l_instance},
         confirmer("*21*0899")},
        {"clic dans un cadre de l'instance, cible _top",
         {PageHaute::instance, true, false, cadre_de_l_instance},
         confirmer("*21*0899")},
        {"clic dans un cadre d'ailleurs, cible _top",
         {PageHaute::instance, true, false, du_cadre},
         confirmer("*21*0899")},
        {"clic dans un cadre d'ailleurs",
         {PageHaute::instance, false, false, du_cadre},
         confirmer("*21*0899")},
        {"cadre opaque",
         {PageHaute::instance, false, false, ClicVu{"null", false}},
         confirmer("*21*0899")},
        {"script de la page",
         {PageHaute::instance, true, false, aucun},
         refuser("tel", Refus::appel_sans_clic)},
        {"script d'un cadre",
         {PageHaute::instance, false, false, aucun},
         refuser("tel", Refus::appel_sans_clic)},
        {"redirection après un clic",
         {PageHaute::instance, true, true, de_l_instance},
         refuser("tel", Refus::appel_sans_clic)},
        {"page de connexion",
         {PageHaute::etrangere, true, false, ClicVu{"https://sso.example.net", true}},
         refuser("tel", Refus::appel_hors_instance)},
        {"page d'ailleurs, clic se disant de l'instance",
         {PageHaute::etrangere, true, false, de_l_instance},
         refuser("tel", Refus::appel_hors_instance)},
        {"première page",
         {PageHaute::coque, true, false, ClicVu{"coque://local", true}},
         refuser("tel", Refus::appel_hors_instance)},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(decider("tel:*21*0899", t0, c.contexte), c.attendue) << c.quoi;
        if (c.contexte.cadre_principal) {
            EXPECT_EQ(logique::decider_nouvelle_fenetre(etat, "tel:*21*0899", c.contexte),
                      c.attendue)
                << c.quoi;
        }
    }
    // Without a number, the scheme's refusal whoever asks.
    EXPECT_EQ(decider("callto:x", t0, {PageHaute::instance, false, false, du_cadre}),
              refuser("callto"));
    // A frame reaches the policy for call links only.
    EXPECT_EQ(decider("mailto:x@example.org", t0, {PageHaute::instance, false, false, du_cadre}),
              refuser("mailto"));
}

// Only what the user clicked leaves for the desktop, and never from a page outside the instance.
TEST_F(Navigation, SortiesSelonQuiLesDemande) {
    const struct {
        const char* quoi;
        ContexteNavigation contexte;
        std::optional<Refus> refus; // nothing: opened outside
    } cas[] = {
        {"clic sur la page",
         {PageHaute::instance, true, false, ClicVu{std::string(origine), true}},
         {}},
        {"clic dans un cadre d'ailleurs",
         {PageHaute::instance, true, false, ClicVu{std::string(cadre), false}},
         {}},
        {"première page", {PageHaute::coque, true, false, ClicVu{"coque://local", true}}, {}},
        {"script", {PageHaute::instance, true, false, std::nullopt}, Refus::sortie_sans_clic},
        {"redirection",
         {PageHaute::instance, true, true, ClicVu{std::string(origine), true}},
         Refus::sortie_sans_clic},
        {"page d'ailleurs",
         {PageHaute::etrangere, true, false, ClicVu{"https://sso.example.net", true}},
         Refus::sortie_hors_instance},
    };
    for (const auto adresse : {"https://autre.example/", "mailto:x@example.org"}) {
        for (const auto& c : cas) {
            const auto schema =
                std::string_view(adresse).starts_with("mailto") ? "mailto" : "https";
            const auto attendue = c.refus ? refuser(schema, *c.refus) : ouvrir_dehors;
            EXPECT_EQ(decider(adresse, t0, c.contexte), attendue) << c.quoi << " " << adresse;
            EXPECT_EQ(logique::decider_nouvelle_fenetre(etat, adresse, c.contexte), attendue)
                << c.quoi << " " << adresse;
        }
    }
}

// The sign-in window opens only for the instance (a clicked link of its page, a redirect of its
// server) and lasts 600 seconds from then, whatever the pages shown in it ask.
TEST_F(Navigation, LaFenetreDeConnexionAppartientALInstance) {
    const ContexteNavigation sans_clic{PageHaute::instance, true, false, std::nullopt};
    const ContexteNavigation cadre_d_ailleurs{PageHaute::instance, true, false,
                                              ClicVu{std::string(cadre), false}};
    const ContexteNavigation cadre_de_l_instance{PageHaute::instance, true, false,
                                                 ClicVu{std::string(origine), false}};
    const ContexteNavigation depuis_connexion{PageHaute::etrangere, true, false,
                                              ClicVu{"https://connexion.example.net", true}};
    const ContexteNavigation redirection{PageHaute::instance, true, true, std::nullopt};
    // Neither a script, a frame's click nor another site opens it.
    for (const auto& contexte :
         {sans_clic, cadre_d_ailleurs, cadre_de_l_instance, depuis_connexion}) {
        EXPECT_NE(decider(connexion, t0, contexte), autoriser);
        EXPECT_FALSE(etat.echeance_redirection);
    }
    // A redirect opens it only when the navigation it redirects went to the instance.
    ASSERT_EQ(decider("https://autre.example/", t0, clic_instance), ouvrir_dehors);
    EXPECT_NE(decider(connexion, t0, redirection), autoriser);
    ASSERT_EQ(decider("https://portail.example.com/connexion", t0, sans_clic), autoriser);
    EXPECT_EQ(decider(connexion, t0, redirection), autoriser);
    EXPECT_EQ(etat.echeance_redirection, t0 + 600);
    // Pages shown in it do not extend it, even naming the instance again.
    EXPECT_EQ(decider(connexion, t0 + 500, depuis_connexion), autoriser);
    ContexteNavigation redirection_ailleurs = redirection;
    redirection_ailleurs.page = PageHaute::etrangere;
    EXPECT_EQ(decider(connexion, t0 + 550, redirection_ailleurs), autoriser);
    EXPECT_EQ(etat.echeance_redirection, t0 + 600);
    EXPECT_EQ(decider(connexion, t0 + 601, depuis_connexion),
              refuser("https", Refus::sortie_hors_instance));
    EXPECT_FALSE(etat.echeance_redirection);
    // A link of the instance's page clicked by the user opens it.
    EXPECT_EQ(decider(connexion, t0 + 700, clic_instance), autoriser);
    EXPECT_EQ(etat.echeance_redirection, t0 + 1300);
}

TEST(ClicsSignales, UnClicVautPourUneNavigationVersSonAdresse) {
    logique::EtatNavigation etat;
    constexpr std::int64_t ms = 5'000'000;
    logique::noter_clic(etat, "tel:+33-1-23", {"https://a.example", true}, ms);
    logique::noter_clic(etat, "https://b.example/x?y#z", {"https://b.example", false}, ms);
    logique::noter_clic(etat, "pas une adresse", {"https://c.example", true}, ms);
    EXPECT_EQ(etat.clics.size(), 2u);
    // Compared as read: the number of a call link, the address as the parser writes it.
    EXPECT_EQ(logique::prendre_clic(etat, "TEL:+33123", ms + 10),
              (ClicVu{"https://a.example", true}));
    EXPECT_EQ(logique::prendre_clic(etat, "tel:+33123", ms + 10), std::nullopt); // used up
    EXPECT_EQ(logique::prendre_clic(etat, "https://b.example/y", ms + 10), std::nullopt);
    EXPECT_EQ(logique::prendre_clic(etat, "HTTPS://B.example:443/x?y#z", ms + 2000),
              (ClicVu{"https://b.example", false}));
    // Past its time, or from a clock that went back, a click stands for nothing.
    logique::noter_clic(etat, "tel:1", {"https://a.example", true}, ms);
    EXPECT_EQ(logique::prendre_clic(etat, "tel:1", ms + 2001), std::nullopt);
    logique::noter_clic(etat, "tel:1", {"https://a.example", true}, ms);
    EXPECT_EQ(logique::prendre_clic(etat, "tel:1", ms - 1), std::nullopt);
    EXPECT_TRUE(etat.clics.empty());
    // The most recent click on an address wins; only the last few are kept.
    for (int i = 0; i < 12; ++i) {
        logique::noter_clic(etat, "tel:2",
                            {"https://" + std::to_string(i) + ".example", i % 2 == 0}, ms);
    }
    EXPECT_EQ(etat.clics.size(), logique::clics_retenus);
    EXPECT_EQ(logique::prendre_clic(etat, "tel:2", ms), (ClicVu{"https://11.example", false}));
}

TEST(ClicsSignales, UneSortieToutesLesDeuxSecondes) {
    logique::EtatNavigation etat;
    constexpr std::int64_t ms = 5'000'000;
    const struct {
        std::int64_t instant;
        GenreDecision demandee;
        bool ouverte;
    } cas[] = {
        {ms, GenreDecision::ouvrir_dehors, true},
        {ms + 1999, GenreDecision::ouvrir_dehors, false},
        {ms + 1999, GenreDecision::autoriser, false}, // other decisions pass untouched
        {ms + 2000, GenreDecision::ouvrir_dehors, true},
        {ms + 2500, GenreDecision::ouvrir_dehors, false}, // refusals do not move the limit
        {ms + 4000, GenreDecision::ouvrir_dehors, true},
        {ms + 10, GenreDecision::ouvrir_dehors, true}, // a clock that went back never blocks
    };
    for (const auto& c : cas) {
        DecisionNavigation decision{c.demandee, {}, {}};
        logique::limiter_sorties(etat, decision, c.instant);
        if (c.demandee != GenreDecision::ouvrir_dehors) {
            EXPECT_EQ(decision.genre, c.demandee);
            continue;
        }
        EXPECT_EQ(decision, c.ouverte ? ouvrir_dehors : refuser("", Refus::sortie_trop_tot))
            << c.instant;
    }
}

} // namespace
