#include "logique/pont/acces_pont.h"

#include <gtest/gtest.h>

namespace {

using logique::appel_autorise;
using logique::Commande;
using logique::normaliser_origine;

TEST(AccesPont, NormalisationDesOriginesDuMoteur) {
    const struct {
        std::string_view moteur, attendu;
    } cas[] = {
        {"https://portail.exemple.fr", "https://portail.exemple.fr"},
        {"https://portail.exemple.fr/", "https://portail.exemple.fr"},
        {"https://PORTAIL.exemple.fr:443/", "https://portail.exemple.fr"},
        {"https://portail.exemple.fr:8443", "https://portail.exemple.fr:8443"},
        {"https://[::1]:8443/", "https://[::1]:8443"},
        {"coque://local", "coque://local"},
        {"coque://local/", "coque://local"},
        {"coque://hors-ligne", "coque://hors-ligne"},
        {"coque://hors-ligne/", "coque://hors-ligne"},
        {"coque://autre", "null"},
        {"null", "null"},
        {"", "null"},
        {"data:text/html,x", "null"},
        {"file:///etc/passwd", "null"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(normaliser_origine(c.moteur), c.attendu) << c.moteur;
    }
}

TEST(AccesPont, ChaqueOrigineNAtteintQueSonEnsemble) {
    const std::optional<std::string> instance = "https://portail.exemple.fr";
    const struct {
        Commande commande;
        std::string_view origine;
        std::optional<std::string> accordee;
        bool autorise;
    } cas[] = {
        {Commande::premier_infos, "coque://local", std::nullopt, true},
        {Commande::configurer_instance, "coque://local", instance, true},
        {Commande::bureau_infos, "coque://local", instance, false},
        {Commande::bureau_infos, "https://portail.exemple.fr", instance, true},
        {Commande::bureau_etat, "https://portail.exemple.fr", instance, true},
        {Commande::configurer_instance, "https://portail.exemple.fr", instance, false},
        {Commande::premier_infos, "https://portail.exemple.fr", instance, false},
        {Commande::bureau_infos, "https://portail.exemple.fr", std::nullopt, false},
        {Commande::bureau_infos, "https://portail.exemple.fr:8443", instance, false},
        {Commande::bureau_infos, "http://portail.exemple.fr", instance, false},
        {Commande::bureau_infos, "https://autre.exemple.fr", instance, false},
        {Commande::bureau_infos, "null", instance, false},
        {Commande::premier_infos, "null", instance, false},
        // The unreachable portal's page: its retry, and nothing else.
        {Commande::reessayer_portail, "coque://hors-ligne", instance, true},
        {Commande::premier_infos, "coque://hors-ligne", instance, false},
        {Commande::configurer_instance, "coque://hors-ligne", instance, false},
        {Commande::bureau_infos, "coque://hors-ligne", instance, false},
        {Commande::bureau_numero, "coque://hors-ligne", instance, false},
        {Commande::reessayer_portail, "coque://local", instance, false},
        {Commande::reessayer_portail, "https://portail.exemple.fr", instance, false},
        {Commande::reessayer_portail, "null", instance, false},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(appel_autorise(c.commande, c.origine, c.accordee), c.autorise)
            << logique::nom_commande(c.commande) << " depuis " << c.origine;
    }
}

TEST(AccesPont, ChaqueCommandeAUnSeulEnsemble) {
    using logique::EnsemblePermissions;
    // The cast relies on the commands being numbered without gaps from 0 to 10. The bound is
    // written by hand, so a command added after them is not checked here until it is raised.
    for (auto i = 0; i < 11; ++i) {
        const auto commande = static_cast<Commande>(i);
        const auto nom = logique::nom_commande(commande);
        // The expected set is worked out from the name alone: the bureau_ prefix means the
        // softphone's bridge, reessayer_portail the offline page, and anything else the first
        // screen. A new command therefore has to follow this naming.
        const auto attendu = nom.starts_with("bureau_")   ? EnsemblePermissions::pont_softphone
                             : nom == "reessayer_portail" ? EnsemblePermissions::hors_ligne
                                                          : EnsemblePermissions::premier_ecran;
        EXPECT_EQ(logique::ensemble_de(commande), attendu) << nom;
    }
}

} // namespace
