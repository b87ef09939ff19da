#include "logique/pont/arguments_pont.h"

#include <gtest/gtest.h>

namespace {

using logique::Commande;
using nlohmann::json;

json lire(std::string_view texte) {
    return json::parse(texte);
}

TEST(ArgumentsPont, NomsDeCommandeComparesEnEntierEtSensiblesALaCasse) {
    EXPECT_EQ(logique::commande_de("bureau_etat"), Commande::bureau_etat);
    EXPECT_EQ(logique::commande_de("configurer_instance"), Commande::configurer_instance);
    for (const std::string_view inconnu :
         {"bureau_Etat", "BUREAU_ETAT", " bureau_etat", "bureau_etat ", "bureau_", "", "bureau"}) {
        EXPECT_FALSE(logique::commande_de(inconnu).has_value()) << inconnu;
    }
    // Every command's name reads back to itself.
    for (auto i = 0; i < 11; ++i) {
        const auto commande = static_cast<Commande>(i);
        EXPECT_EQ(logique::commande_de(logique::nom_commande(commande)), commande) << i;
    }
    EXPECT_EQ(logique::erreur_commande_inconnue("bureau_Etat"), "commande inconnue : bureau_Etat");
    EXPECT_EQ(logique::erreur_argument("bureau_etat", "manques"),
              "argument invalide pour bureau_etat : manques");
}

TEST(ArgumentsPont, EtatLitLesTroisValeurs) {
    const auto lu = logique::lire_arguments_etat(
        lire(R"({"en_appel":true,"manques":4294967295,"ligne":"pret","autre":[1]})"));
    ASSERT_TRUE(lu.has_value()) << lu.error();
    EXPECT_EQ(lu->ligne, "pret");
    EXPECT_EQ(lu->manques, 4294967295u);
    EXPECT_TRUE(lu->en_appel);

    const auto zero =
        logique::lire_arguments_etat(lire(R"({"ligne":"","manques":-0,"en_appel":false})"));
    ASSERT_TRUE(zero.has_value()) << zero.error();
    EXPECT_EQ(zero->manques, 0u);
}

TEST(ArgumentsPont, EtatRefuseLePremierArgumentManquantOuMalType) {
    const struct {
        std::string_view arguments, cle;
    } cas[] = {
        {R"({"ligne":"pret","manques":3.0,"en_appel":false})", "manques"},
        {R"({"ligne":"pret","manques":2.5,"en_appel":false})", "manques"},
        {R"({"ligne":"pret","manques":3e0,"en_appel":false})", "manques"},
        {R"({"ligne":"pret","manques":-1,"en_appel":false})", "manques"},
        {R"({"ligne":"pret","manques":4294967296,"en_appel":false})", "manques"},
        {R"({"ligne":"pret","manques":18446744073709551616,"en_appel":false})", "manques"},
        {R"({"ligne":"pret","manques":"3","en_appel":false})", "manques"},
        {R"({"ligne":"pret","manques":null,"en_appel":false})", "manques"},
        {R"({"ligne":"pret","manques":true,"en_appel":false})", "manques"},
        {R"({"ligne":"pret","manques":0})", "en_appel"},
        {R"({"ligne":"pret","manques":0,"en_appel":null})", "en_appel"},
        {R"({"ligne":"pret","manques":0,"en_appel":0})", "en_appel"},
        {R"({"ligne":"pret","manques":0,"en_appel":"true"})", "en_appel"},
        {R"({"ligne":null,"manques":0,"en_appel":false})", "ligne"},
        {R"({"ligne":2,"manques":0,"en_appel":false})", "ligne"},
        // Read in order: an earlier bad key is the one named.
        {R"({"manques":-1})", "ligne"},
        {R"({"ligne":"pret","manques":-1})", "manques"},
        {R"({"Ligne":"pret","manques":0,"en_appel":false})", "ligne"},
        // Not an object: the first key is named.
        {R"(null)", "ligne"},
        {R"([])", "ligne"},
        {R"("pret")", "ligne"},
    };
    for (const auto& c : cas) {
        const auto lu = logique::lire_arguments_etat(lire(c.arguments));
        ASSERT_FALSE(lu.has_value()) << c.arguments;
        EXPECT_EQ(lu.error(), logique::erreur_argument("bureau_etat", c.cle)) << c.arguments;
    }
}

TEST(ArgumentsPont, TextesLusDansLOrdre) {
    const auto appel = logique::lire_arguments_appel_entrant(
        lire(R"({"refuser":"Refuser","repondre":"Répondre","corps":"06 12","titre":"Appel"})"));
    ASSERT_TRUE(appel.has_value()) << appel.error();
    EXPECT_EQ(appel->titre, "Appel");
    EXPECT_EQ(appel->corps, "06 12");
    EXPECT_EQ(appel->repondre, "Répondre");
    EXPECT_EQ(appel->refuser, "Refuser");

    const struct {
        std::string_view arguments, erreur;
    } refus[] = {
        {R"({"titre":"a","corps":"b","repondre":"c"})",
         "argument invalide pour bureau_appel_entrant : refuser"},
        {R"({"titre":"a","corps":1,"repondre":null})",
         "argument invalide pour bureau_appel_entrant : corps"},
        {R"(null)", "argument invalide pour bureau_appel_entrant : titre"},
        {R"({"corps":"b"})", "argument invalide pour bureau_essai_notification : titre"},
        {R"({"titre":"a","corps":false})",
         "argument invalide pour bureau_essai_notification : corps"},
    };
    for (const auto& c : refus) {
        const auto arguments = lire(c.arguments);
        const auto erreur = c.erreur.find("appel_entrant") != std::string_view::npos
                                ? logique::lire_arguments_appel_entrant(arguments).error()
                                : logique::lire_arguments_essai_notification(arguments).error();
        EXPECT_EQ(erreur, c.erreur) << c.arguments;
    }

    const auto essai =
        logique::lire_arguments_essai_notification(lire(R"({"titre":"","corps":""})"));
    ASSERT_TRUE(essai.has_value());
    EXPECT_EQ(essai->titre, "");
}

TEST(ArgumentsPont, LangueEtConfigurerVeulentUnTexte) {
    EXPECT_EQ(logique::lire_arguments_langue(lire(R"({"langue":" fr-FR "})"))->langue, " fr-FR ");
    EXPECT_EQ(logique::lire_arguments_configurer(lire(R"({"adresse":"pbx.example"})"))->adresse,
              "pbx.example");
    for (const std::string_view mauvais :
         {R"({})", R"({"langue":null})", R"({"langue":1})", R"(null)", R"(["fr"])"}) {
        EXPECT_EQ(logique::lire_arguments_langue(lire(mauvais)).error(),
                  "argument invalide pour bureau_langue : langue")
            << mauvais;
    }
    for (const std::string_view mauvais : {R"({})", R"({"adresse":null})", R"({"adresse":{}})",
                                           R"(null)", R"("https://pbx.example")"}) {
        EXPECT_EQ(logique::lire_arguments_configurer(lire(mauvais)).error(),
                  "argument invalide pour configurer_instance : adresse")
            << mauvais;
    }
}

TEST(ArgumentsPont, DemarrageAccepteNulOuAbsent) {
    const struct {
        std::string_view arguments;
        std::optional<bool> actif;
    } acceptes[] = {
        {R"({"actif":true})", true},         {R"({"actif":false})", false},
        {R"({"actif":null})", std::nullopt}, {R"({})", std::nullopt},
        {R"(null)", std::nullopt},           {R"({"Actif":true})", std::nullopt},
    };
    for (const auto& c : acceptes) {
        const auto lu = logique::lire_arguments_demarrage(lire(c.arguments));
        ASSERT_TRUE(lu.has_value()) << c.arguments;
        EXPECT_EQ(lu->actif, c.actif) << c.arguments;
    }
    for (const std::string_view mauvais :
         {R"({"actif":1})", R"({"actif":"true"})", R"({"actif":[]})", R"(true)", R"([])"}) {
        EXPECT_EQ(logique::lire_arguments_demarrage(lire(mauvais)).error(),
                  "argument invalide pour bureau_demarrage : actif")
            << mauvais;
    }
}

} // namespace
