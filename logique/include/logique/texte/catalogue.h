// The shell's own texts, in French and English: tray tooltip, menu and status, window title
// fallback, the explanation given when the window is first closed, the unreachable portal's page.
#pragma once

#include "logique/statut_ligne.h"
#include "logique/texte/langue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace logique {

// What the tray shows is derived from this copy of the shared state, taken one lock at a time.
struct InstantaneIcone {
    std::optional<std::string> marque; // operator name from the settings
    bool instance_presente = false;    // a portal address has been set up
    StatutLigne ligne = StatutLigne::non_connecte;
    std::uint32_t manques = 0;
    Langue langue = Langue::fr;
};

enum class EntreeMenu : std::uint8_t { statut, manques, ouvrir, demarrage, portail, quitter };

// "Adresse du portail à saisir" without a portal, else the line status.
[[nodiscard]] std::string_view texte_statut(Langue langue, bool instance_presente,
                                            StatutLigne ligne) noexcept;

// Nothing for 0, "1 appel manqué" / "1 missed call", "n appels manqués" / "n missed calls".
[[nodiscard]] std::optional<std::string> texte_manques(Langue langue, std::uint32_t manques);

// Owner (at most 48 characters), status, and the missed calls when there are any, one a line.
[[nodiscard]] std::string texte_infobulle(const InstantaneIcone& instantane);

// The menu entry's id: "statut", "manques", "ouvrir", "demarrage", "portail", "quitter".
[[nodiscard]] std::string_view id_entree(EntreeMenu entree) noexcept;
[[nodiscard]] std::optional<EntreeMenu> entree_de_id(std::string_view id) noexcept;

// The entry's label: the status and missed-calls texts for the first two (empty when there is no
// missed call), the fixed command labels for the others.
[[nodiscard]] std::string libelle_entree(const InstantaneIcone& instantane, EntreeMenu entree);

// "Téléphone" / "Phone".
[[nodiscard]] std::string_view nom_produit(Langue langue) noexcept;

// The window's title: the operator's name when one is stored (unchanged, even empty), else the
// product name.
[[nodiscard]] std::string nom_affiche(const std::optional<std::string>& marque, Langue langue);

// Body of the notification that tells, at the first close, where the phone went: the
// notification area when a panel shows it, else the dock or task bar.
[[nodiscard]] std::string_view texte_explication_fermeture(Langue langue,
                                                           bool zone_affichee) noexcept;

// Why the desktop is asked to stay awake, as it may show it: "Appel en cours" / "Call in progress".
[[nodiscard]] std::string_view texte_raison_veille(Langue langue) noexcept;

// The page shown while the portal cannot be reached; `prochain` holds "{heure}", where the page
// puts the time of the next attempt.
struct TextesHorsLigne {
    std::string_view titre, explication, bouton, prochain;
};
[[nodiscard]] TextesHorsLigne textes_hors_ligne(Langue langue) noexcept;

// The question asked before dialling a call link that a frame of another site showed.
struct TextesConfirmationAppel {
    std::string_view titre, question, appeler, annuler;
};
[[nodiscard]] TextesConfirmationAppel textes_confirmation_appel(Langue langue) noexcept;

} // namespace logique
