/*
 * Holds the French and English wording of the phone's icon, menu, offline page and call
 * confirmation, and picks it by Langue. Fixed texts are pairs of constants, while the status, the
 * missed calls and the tooltip are worked out from an InstantaneIcone or its fields. The menu
 * labels and the tooltip share texte_statut and texte_manques, so both show the same state in the
 * same words. The table entrees ties each menu entry to its id, for lookups both ways.
 */
#include "logique/texte/catalogue.h"

#include "logique/texte/utf8.h"

#include <array>
#include <charconv>

namespace logique {
namespace {

// Counted by texte_infobulle in characters kept, not in bytes.
constexpr std::size_t longueur_proprietaire = 48;

struct Texte {
    std::string_view fr, en;

    // A value other than en reads as French, so there is a result for every Langue.
    [[nodiscard]] constexpr std::string_view en_langue(Langue langue) const noexcept {
        return langue == Langue::en ? en : fr;
    }
};

constexpr Texte sans_portail{"Adresse du portail à saisir", "Portal address needed"};

// Indexed by the StatutLigne value.
constexpr std::array<Texte, 6> statuts{{
    {"Non connecté", "Not signed in"},
    {"Connexion\u2026", "Connecting\u2026"},
    {"Inscrit : prêt à recevoir les appels", "Registered: ready for calls"},
    {"Inscription refusée", "Registration refused"},
    {"Hors ligne", "Offline"},
    {"Compte sans poste", "No extension on this account"},
}};

constexpr Texte produit{"Téléphone", "Phone"};

constexpr Texte explication{
    "Le téléphone reste ouvert dans la zone de notification pour recevoir vos appels. Menu de "
    "l'icône \u203A Quitter pour le fermer.",
    "The phone keeps running in the notification area to receive your calls. Use the icon's menu "
    "\u203A Quit to close it."};

constexpr Texte hors_ligne_titre{"Portail injoignable", "Portal unreachable"};
constexpr Texte hors_ligne_explication{
    "Le portail de votre standard ne répond pas. Vérifiez la connexion à Internet : le téléphone "
    "réessaie de lui-même et s'ouvre dès que le portail répond.",
    "Your phone system portal does not answer. Check the Internet connection: the phone tries "
    "again by itself and opens as soon as the portal answers."};
constexpr Texte hors_ligne_bouton{"Réessayer maintenant", "Retry now"};
constexpr Texte raison_veille{"Appel en cours", "Call in progress"};
// Both wordings carry the same {heure} marker, which textes_hors_ligne returns unfilled.
constexpr Texte hors_ligne_prochain{"Prochaine tentative à {heure}", "Next attempt at {heure}"};

constexpr Texte confirmation_titre{"Appeler ce numéro ?", "Call this number?"};
constexpr Texte confirmation_question{
    "Un lien d'une autre page que celle de votre opérateur demande d'appeler ce numéro :",
    "A link from a page other than your operator's asks to call this number:"};
constexpr Texte confirmation_appeler{"Appeler", "Call"};
constexpr Texte confirmation_annuler{"Annuler", "Cancel"};

// Without a panel to show the icon, the window stays minimised in the dock or task bar, whose
// menu for the program offers the desktop entry's Quit action.
constexpr Texte explication_reduite{
    "Le téléphone reste ouvert, réduit dans le dock ou la barre des tâches, pour recevoir vos "
    "appels. Clic droit sur son icône \u203A Quitter pour le fermer.",
    "The phone keeps running, minimised in the dock or task bar, to receive your calls. "
    "Right-click its icon \u203A Quit to close it."};

// One row of the menu table. Ids must stay distinct, since entree_de_id returns the first match.
struct Entree {
    EntreeMenu entree;
    std::string_view id;
    Texte libelle; // empty for the entries that show a state
};

constexpr std::array<Entree, 6> entrees{{
    {EntreeMenu::statut, "statut", {}},
    {EntreeMenu::manques, "manques", {}},
    {EntreeMenu::ouvrir, "ouvrir", {"Ouvrir", "Open"}},
    {EntreeMenu::demarrage, "demarrage", {"Lancer à l'ouverture de session", "Launch at sign-in"}},
    {EntreeMenu::portail,
     "portail",
     {"Changer d'adresse du portail\u2026", "Change portal address\u2026"}},
    {EntreeMenu::quitter, "quitter", {"Quitter", "Quit"}},
}};

// Searches by value, not by position, so the order of entrees is free except for its first row,
// which answers for a value missing from the table.
const Entree& entree_de(EntreeMenu entree) noexcept {
    for (const auto& e : entrees) {
        if (e.entree == entree) {
            return e;
        }
    }
    return entrees.front();
}

} // namespace

std::string_view texte_statut(Langue langue, bool instance_presente, StatutLigne ligne) noexcept {
    // Without an instance the line status is hidden, whatever ligne holds.
    if (!instance_presente) {
        return sans_portail.en_langue(langue);
    }
    // statuts is read by position, so a new StatutLigne value needs its row at the same index. A
    // value past the table, such as 6, falls back to the first row, "Not signed in".
    const auto indice = static_cast<std::size_t>(ligne);
    return (indice < statuts.size() ? statuts[indice] : statuts.front()).en_langue(langue);
}

// Zero gives nullopt so that texte_infobulle can leave the whole line out; one has its own wording
// because the noun is singular.
std::optional<std::string> texte_manques(Langue langue, std::uint32_t manques) {
    if (manques == 0) {
        return std::nullopt;
    }
    if (manques == 1) {
        return std::string(langue == Langue::en ? "1 missed call" : "1 appel manqué");
    }
    // Ten digits hold the largest std::uint32_t, 4294967295, so to_chars cannot run out of room.
    // It writes no terminating null, hence the string built from the range that stops at fin.
    std::array<char, 10> chiffres{};
    const auto fin = std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), manques).ptr;
    std::string texte(chiffres.data(), fin);
    texte += langue == Langue::en ? " missed calls" : " appels manqués";
    return texte;
}

std::string texte_infobulle(const InstantaneIcone& instantane) {
    // The trimmed view points into instantane.marque, so it must not outlive the snapshot. A brand
    // that is absent or made only of white space gives way to the product name.
    std::string_view proprietaire = instantane.marque ? rogner(*instantane.marque) : "";
    if (proprietaire.empty()) {
        proprietaire = nom_produit(instantane.langue);
    }
    // The cut counts characters of the decoded text, so invalid bytes count as one U+FFFD each.
    // Control characters are dropped: the brand is plain text on one line of its own.
    std::string texte;
    std::size_t gardes = 0;
    for (const char32_t c : decoder_utf8(proprietaire)) {
        // Tested before each character is added, so the loop stops once 48 are kept. Dropped
        // characters do not use up the limit: 50 characters with 2 controls among them still show
        // 48.
        if (gardes == longueur_proprietaire) {
            break;
        }
        if (!interdit_sur_une_ligne(c)) {
            ajouter_utf8(texte, c);
            ++gardes;
        }
    }
    texte += '\n';
    // The status is always the second line; a third follows only when calls were missed, for
    // example "3 missed calls".
    texte += texte_statut(instantane.langue, instantane.instance_presente, instantane.ligne);
    if (const auto manques = texte_manques(instantane.langue, instantane.manques)) {
        texte += '\n';
        texte += *manques;
    }
    return texte;
}

std::string_view id_entree(EntreeMenu entree) noexcept {
    return entree_de(entree).id;
}

// Ids are compared exactly, case included. An unknown id gives nullopt, where entree_de would fall
// back to the first row.
std::optional<EntreeMenu> entree_de_id(std::string_view id) noexcept {
    for (const auto& e : entrees) {
        if (e.id == id) {
            return e.entree;
        }
    }
    return std::nullopt;
}

std::string libelle_entree(const InstantaneIcone& instantane, EntreeMenu entree) {
    switch (entree) {
    case EntreeMenu::statut:
        return std::string(
            texte_statut(instantane.langue, instantane.instance_presente, instantane.ligne));
    case EntreeMenu::manques:
        // With no missed call the label is an empty string.
        return texte_manques(instantane.langue, instantane.manques).value_or("");
    case EntreeMenu::ouvrir:
    case EntreeMenu::demarrage:
    case EntreeMenu::portail:
    case EntreeMenu::quitter:
        // These four have a fixed label, read from entrees below. Listing them instead of writing
        // a default lets a compiler warn about an EntreeMenu value left out of the switch.
        break;
    }
    return std::string(entree_de(entree).libelle.en_langue(instantane.langue));
}

std::string_view nom_produit(Langue langue) noexcept {
    return produit.en_langue(langue);
}

// The brand is returned as stored, without the trimming and the cut that texte_infobulle applies.
std::string nom_affiche(const std::optional<std::string>& marque, Langue langue) {
    return marque ? *marque : std::string(nom_produit(langue));
}

std::string_view texte_explication_fermeture(Langue langue, bool zone_affichee) noexcept {
    return (zone_affichee ? explication : explication_reduite).en_langue(langue);
}

std::string_view texte_raison_veille(Langue langue) noexcept {
    return raison_veille.en_langue(langue);
}

TextesHorsLigne textes_hors_ligne(Langue langue) noexcept {
    // The fields are filled by position and all come from the same type, so swapping two of them
    // would still compile and show the texts in the wrong places.
    return {hors_ligne_titre.en_langue(langue), hors_ligne_explication.en_langue(langue),
            hors_ligne_bouton.en_langue(langue), hors_ligne_prochain.en_langue(langue)};
}

TextesConfirmationAppel textes_confirmation_appel(Langue langue) noexcept {
    return {confirmation_titre.en_langue(langue), confirmation_question.en_langue(langue),
            confirmation_appeler.en_langue(langue), confirmation_annuler.en_langue(langue)};
}

} // namespace logique
