/*
 * Checks the texts that the icon, its menu and the closing notice show, in French and in English.
 * Most tests walk a table of cases and compare whole strings, so a changed space or accent fails
 * too. The status and missed-call texts are tested alone first, then again as lines of the tooltip
 * and as menu labels, which take their state from one InstantaneIcone. The tests share no state
 * and can run in any order.
 */
#include "logique/texte/catalogue.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using logique::EntreeMenu;
using logique::InstantaneIcone;
using logique::Langue;
using logique::StatutLigne;

// Repeats a whole UTF-8 sequence, which std::string(n, c) cannot do because it repeats a single
// byte. A count of zero or less gives an empty string.
std::string repeter(std::string_view motif, int fois) {
    std::string s;
    for (int i = 0; i < fois; ++i) {
        s += motif;
    }
    return s;
}

// A missing portal address wins over the line state: with instance false, both pret and
// non_connecte ask for the address. Only once there is an address does the line choose the text.
TEST(Textes, StatutSelonPortailEtLigne) {
    const struct {
        bool instance;
        StatutLigne ligne;
        std::string_view fr, en;
    } cas[] = {
        {false, StatutLigne::pret, "Adresse du portail à saisir", "Portal address needed"},
        {false, StatutLigne::non_connecte, "Adresse du portail à saisir", "Portal address needed"},
        {true, StatutLigne::non_connecte, "Non connecté", "Not signed in"},
        {true, StatutLigne::connexion, "Connexion\u2026", "Connecting\u2026"},
        {true, StatutLigne::pret, "Inscrit\u0020: prêt à recevoir les appels",
         "Registered: ready for calls"},
        {true, StatutLigne::refuse, "Inscription refusée", "Registration refused"},
        {true, StatutLigne::hors_ligne, "Hors ligne", "Offline"},
        {true, StatutLigne::sans_poste, "Compte sans poste", "No extension on this account"},
        // A value outside the six reads as not signed in.
        {true, static_cast<StatutLigne>(6), "Non connecté", "Not signed in"},
        {true, static_cast<StatutLigne>(255), "Non connecté", "Not signed in"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(logique::texte_statut(Langue::fr, c.instance, c.ligne), c.fr);
        EXPECT_EQ(logique::texte_statut(Langue::en, c.instance, c.ligne), c.en);
    }
    // The ellipsis is one character, and "arret" reads as connecting.
    EXPECT_EQ(logique::texte_statut(Langue::fr, true, logique::statut_de("arret")),
              "Connexion\xE2\x80\xA6");
    // The state word is matched with its case: "PRET" is not known and falls back to not signed
    // in.
    EXPECT_EQ(logique::texte_statut(Langue::fr, true, logique::statut_de("PRET")), "Non connecté");
}

// Zero gives no text at all rather than "0 missed calls", so a caller can leave the line out. Only
// 1 is singular. The last row is the largest 32-bit count: formatted as a signed number it would
// read -1. Thousands get no separator.
TEST(Textes, AppelsManques) {
    const struct {
        std::uint32_t n;
        std::optional<std::string> fr, en;
    } cas[] = {
        {0, std::nullopt, std::nullopt},
        {1, "1 appel manqué", "1 missed call"},
        {2, "2 appels manqués", "2 missed calls"},
        {1000, "1000 appels manqués", "1000 missed calls"},
        {4294967295, "4294967295 appels manqués", "4294967295 missed calls"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(logique::texte_manques(Langue::fr, c.n), c.fr) << c.n;
        EXPECT_EQ(logique::texte_manques(Langue::en, c.n), c.en) << c.n;
    }
}

// The tooltip is the owner's name, the line status and, when calls were missed, their count,
// joined by newlines with none at the end. An owner that is absent, empty or nothing but white
// space is replaced by the product name in the chosen language.
TEST(Textes, Infobulle) {
    // 60 characters but 120 bytes: a cut counted in bytes would keep only 24 of them.
    const std::string soixante = repeter("é", 60);
    const std::string quarante_huit = repeter("é", 48);
    // The order of cleaning shows in the results. For a space, 48 x and " y", cutting before
    // trimming would leave 47 x instead of 48. For 40 bell characters and 48 x, cutting before
    // dropping controls would leave 8 x.
    const struct {
        // Filled by position: brand, whether a portal is set, line state, missed calls, language.
        // A field added in the middle would shift every row.
        InstantaneIcone instantane;
        std::string attendu;
    } cas[] = {
        {{std::nullopt, false, StatutLigne::non_connecte, 0, Langue::fr},
         "Téléphone\nAdresse du portail à saisir"},
        {{std::nullopt, true, StatutLigne::pret, 0, Langue::en},
         "Phone\nRegistered: ready for calls"},
        {{"  ", true, StatutLigne::connexion, 0, Langue::fr}, "Téléphone\nConnexion\u2026"},
        {{"\u00A0\u3000", true, StatutLigne::connexion, 0, Langue::en}, "Phone\nConnecting\u2026"},
        {{"", true, StatutLigne::refuse, 0, Langue::fr}, "Téléphone\nInscription refusée"},
        {{" Opérateur SA\n", true, StatutLigne::pret, 1, Langue::fr},
         "Opérateur SA\nInscrit : prêt à recevoir les appels\n1 appel manqué"},
        {{"Acme", true, StatutLigne::hors_ligne, 2, Langue::en}, "Acme\nOffline\n2 missed calls"},
        {{"Acme", true, StatutLigne::hors_ligne, 4294967295, Langue::fr},
         "Acme\nHors ligne\n4294967295 appels manqués"},
        // The owner is cut at 48 characters, not bytes; the cut is taken after trimming.
        {{soixante, true, StatutLigne::pret, 0, Langue::en},
         quarante_huit + "\nRegistered: ready for calls"},
        {{" " + std::string(48, 'x') + " y", true, StatutLigne::pret, 0, Langue::en},
         std::string(48, 'x') + "\nRegistered: ready for calls"},
        {{std::string(47, 'x') + "\U0001F4DE\U0001F4DE", true, StatutLigne::pret, 0, Langue::en},
         std::string(47, 'x') + "\U0001F4DE\nRegistered: ready for calls"},
        // Control characters of the brand are dropped, and do not count towards the cut.
        {{"Faux\nInscrit : prêt\r\x1b[0m\u0085\u2028<b>", true, StatutLigne::refuse, 0, Langue::fr},
         "FauxInscrit : prêt[0m<b>\nInscription refusée"},
        {{std::string(40, '\a') + std::string(48, 'x'), true, StatutLigne::pret, 0, Langue::en},
         std::string(48, 'x') + "\nRegistered: ready for calls"},
    };
    // Dropping newlines keeps the brand on one line, so "Faux\nInscrit : prêt" cannot pass for a
    // status line. Only the control characters go: the printable "[0m" after the escape stays, and
    // so does "<b>".
    for (const auto& c : cas) {
        EXPECT_EQ(logique::texte_infobulle(c.instantane), c.attendu);
    }
}

// Each entry has one id for both languages, and the id leads back to the same entry. Only the
// label is translated.
TEST(Textes, Menu) {
    const struct {
        EntreeMenu entree;
        std::string_view id, fr, en;
    } cas[] = {
        {EntreeMenu::ouvrir, "ouvrir", "Ouvrir", "Open"},
        {EntreeMenu::demarrage, "demarrage", "Lancer à l'ouverture de session",
         "Launch at sign-in"},
        {EntreeMenu::portail, "portail", "Changer d'adresse du portail\u2026",
         "Change portal address\u2026"},
        {EntreeMenu::quitter, "quitter", "Quitter", "Quit"},
        {EntreeMenu::statut, "statut", "Hors ligne", "Offline"},
        {EntreeMenu::manques, "manques", "3 appels manqués", "3 missed calls"},
    };
    // The status and missed-call labels come from this snapshot, hence "Hors ligne" and the 3 in
    // the table. The other labels depend on the language alone.
    InstantaneIcone fr{"Acme", true, StatutLigne::hors_ligne, 3, Langue::fr};
    InstantaneIcone en = fr;
    en.langue = Langue::en;
    for (const auto& c : cas) {
        EXPECT_EQ(logique::id_entree(c.entree), c.id);
        EXPECT_EQ(logique::entree_de_id(c.id), c.entree);
        EXPECT_EQ(logique::libelle_entree(fr, c.entree), c.fr);
        EXPECT_EQ(logique::libelle_entree(en, c.entree), c.en);
    }
    // With no missed calls the label is an empty string, where texte_manques gives no value.
    fr.manques = 0;
    EXPECT_EQ(logique::libelle_entree(fr, EntreeMenu::manques), "");
    // "Quitter" is the French label, not the id "quitter": ids are matched exactly.
    EXPECT_EQ(logique::entree_de_id("Quitter"), std::nullopt);
    EXPECT_EQ(logique::entree_de_id(""), std::nullopt);
}

// Only an absent brand falls back to the product name here. The tooltip differs: it trims the
// brand and also replaces a blank one.
TEST(Textes, NomAfficheEtExplication) {
    EXPECT_EQ(logique::nom_produit(Langue::fr), "T\u00E9l\u00E9phone");
    EXPECT_EQ(logique::nom_produit(Langue::en), "Phone");
    EXPECT_EQ(logique::nom_affiche(std::nullopt, Langue::fr), "Téléphone");
    EXPECT_EQ(logique::nom_affiche(std::nullopt, Langue::en), "Phone");
    // A stored brand is used as it is, even empty or blank.
    EXPECT_EQ(logique::nom_affiche(std::string(""), Langue::en), "");
    EXPECT_EQ(logique::nom_affiche(std::string(" Acme "), Langue::fr), " Acme ");

    // The flag tells whether there is a notification area, and changes both where the phone is
    // said to stay and how to quit it.
    EXPECT_EQ(logique::texte_explication_fermeture(Langue::fr, true),
              "Le téléphone reste ouvert dans la zone de notification pour recevoir vos appels. "
              "Menu de l'icône \xE2\x80\xBA Quitter pour le fermer.");
    EXPECT_EQ(logique::texte_explication_fermeture(Langue::en, true),
              "The phone keeps running in the notification area to receive your calls. Use the "
              "icon's menu \xE2\x80\xBA Quit to close it.");
    // Without a panel the window stays in the dock or task bar.
    EXPECT_EQ(
        logique::texte_explication_fermeture(Langue::fr, false),
        "Le téléphone reste ouvert, réduit dans le dock ou la barre des tâches, pour recevoir "
        "vos appels. Clic droit sur son icône \xE2\x80\xBA Quitter pour le fermer.");
    EXPECT_EQ(logique::texte_explication_fermeture(Langue::en, false),
              "The phone keeps running, minimised in the dock or task bar, to receive your calls. "
              "Right-click its icon \xE2\x80\xBA Quit to close it.");
}

} // namespace
