// What the web view does with an address it is about to load or asked to open in a new window:
// load it, hand it to the system, dial it (at once, or once the user says so), or refuse it.
#pragma once

#include "logique/url/url.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace logique {

// A real click on a link (the engine's isTrusted), reported by the shell's own script in the
// document that got it.
struct ClicVu {
    std::string origine; // the clicking document's origin, normalised (acces_pont.h)
    bool document_haut;  // the top document (not a frame) got the click
    friend bool operator==(const ClicVu&, const ClicVu&) = default;
};

struct ClicLien {
    std::string cle; // the link's address as cle_lien reads it
    ClicVu vu;
    std::int64_t instant; // monotonic milliseconds
};

struct EtatNavigation {
    std::optional<Url> instance;
    // Seconds since 1970 until which https pages of other origins may stay in the web view (a
    // sign-in that the instance sent elsewhere, on its way back).
    std::optional<std::int64_t> echeance_redirection;
    // The last main-frame navigation allowed went to the instance's origin: a server redirect
    // of it is the instance's own.
    bool vers_instance = false;
    // Recent clicks not yet matched with a navigation, oldest first.
    std::vector<ClicLien> clics;
    // Monotonic milliseconds of the last hand-off to the desktop.
    std::optional<std::int64_t> derniere_sortie;
};

// How long a sign-in sent away by the instance may run inside the web view.
inline constexpr std::int64_t duree_redirection = 600;
// How long a reported click stands for the navigation that follows it, in milliseconds.
inline constexpr std::int64_t validite_clic = 2000;
// How many clicks wait at most for their navigation.
inline constexpr std::size_t clics_retenus = 8;
// The shortest time between two hand-offs to the desktop, in milliseconds.
inline constexpr std::int64_t intervalle_sorties = 2000;

// The top page shown when a navigation is asked: one of the shell's own (or none yet), the
// instance's, or any other.
enum class PageHaute : std::uint8_t { coque, instance, etrangere };

struct ContexteNavigation {
    PageHaute page = PageHaute::coque;
    bool cadre_principal = true;
    // A server's redirect of the navigation in progress: no click stands for it.
    bool redirection = false;
    // The document whose click on a link to this very address was reported; nothing when the
    // navigation followed no such click.
    std::optional<ClicVu> clic;
};

enum class GenreDecision { autoriser, ouvrir_dehors, composer, confirmer, refuser };

// Why a navigation is refused; each has its own log line.
enum class Refus : std::uint8_t {
    schema,               // not a scheme the shell handles, or a call link without a number
    appel_sans_clic,      // a call link no click of the user asked for
    appel_hors_instance,  // a call link while the top page is not the instance's
    sortie_sans_clic,     // an address for the desktop no click of the user asked for
    sortie_hors_instance, // an address for the desktop asked by a page that is not the instance's
    sortie_trop_tot,      // a hand-off less than intervalle_sorties after the last one
};

struct DecisionNavigation {
    GenreDecision genre = GenreDecision::refuser;
    std::string numero; // composer, confirmer: the number to dial
    std::string schema; // refuser: the address's scheme, the only part of it the log may name
    Refus refus = Refus::schema;

    friend bool operator==(const DecisionNavigation&, const DecisionNavigation&) = default;
};

// The form in which a clicked link and the navigation it causes are compared: a call link's
// number, else the address as the URL parser writes it; nothing for an unreadable address.
[[nodiscard]] std::optional<std::string> cle_lien(std::string_view adresse);

// Records a reported click at `maintenant` (monotonic milliseconds).
void noter_clic(EtatNavigation& etat, std::string_view adresse, ClicVu vu, std::int64_t maintenant);

// The most recent click on a link to `adresse` within validite_clic, which it uses up; expired
// clicks go.
[[nodiscard]] std::optional<ClicVu> prendre_clic(EtatNavigation& etat, std::string_view adresse,
                                                 std::int64_t maintenant);

// Decides a navigation of the web view at time `maintenant` (seconds since 1970); opens, keeps
// or closes the redirection window in `etat`. Frames reach it with call links only.
[[nodiscard]] DecisionNavigation decider_navigation(EtatNavigation& etat, std::string_view adresse,
                                                    const ContexteNavigation& contexte,
                                                    std::int64_t maintenant);

// Decides a request for a new window: never one of the shell's own.
[[nodiscard]] DecisionNavigation decider_nouvelle_fenetre(const EtatNavigation& etat,
                                                          std::string_view adresse,
                                                          const ContexteNavigation& contexte);

// Turns an `ouvrir_dehors` into a refusal when the last hand-off is too recent; otherwise
// records this one at `maintenant` (monotonic milliseconds).
void limiter_sorties(EtatNavigation& etat, DecisionNavigation& decision, std::int64_t maintenant);

} // namespace logique
