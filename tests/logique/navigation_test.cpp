#include "logique/adresse.h"
#include "logique/navigation.h"

#include <gtest/gtest.h>

namespace logique {
// Found by GoogleTest next to the type, for readable failures.
void PrintTo(const DecisionNavigation& d, std::ostream* os) {
    constexpr const char* genres[] = {"autoriser", "ouvrir_dehors", "composer", "refuser"};
    *os << genres[static_cast<int>(d.genre)] << "(" << d.numero << d.schema << ")";
}
} // namespace logique

namespace {

using logique::DecisionNavigation;
using logique::GenreDecision;

const DecisionNavigation autoriser{GenreDecision::autoriser, {}, {}};
const DecisionNavigation ouvrir_dehors{GenreDecision::ouvrir_dehors, {}, {}};
DecisionNavigation composer(std::string numero) {
    return {GenreDecision::composer, std::move(numero), {}};
}
DecisionNavigation refuser(std::string schema) {
    return {GenreDecision::refuser, {}, std::move(schema)};
}

constexpr std::int64_t t0 = 1'750'000'000;

// "During the window" and "outside it" both need an instance and a clock.
class Navigation : public ::testing::Test {
protected:
    Navigation() {
        auto instance = logique::verifier_adresse("https://portail.example.com");
        EXPECT_TRUE(instance);
        etat.instance = *instance;
    }
    DecisionNavigation decider(std::string_view adresse, std::int64_t maintenant = t0) {
        return logique::decider_navigation(etat, adresse, maintenant);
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
    EXPECT_EQ(decider("tel:112"), composer("112"));
    EXPECT_EQ(decider("javascript:x"), refuser("javascript"));
    EXPECT_EQ(etat.echeance_redirection, t0 + 100);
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
        EXPECT_EQ(logique::decider_nouvelle_fenetre(c.adresse, true), c.attendue) << c.adresse;
        // Elsewhere than on the instance's page, call links are refused; the rest is the same.
        const auto ailleurs =
            c.attendue.genre == GenreDecision::composer
                ? refuser(c.adresse.find("callto") != std::string_view::npos ? "callto" : "tel")
                : c.attendue;
        EXPECT_EQ(logique::decider_nouvelle_fenetre(c.adresse, false), ailleurs) << c.adresse;
    }
}

} // namespace
