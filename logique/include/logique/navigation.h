// What the web view does with an address it is about to load or asked to open in a new window:
// load it, hand it to the system, dial it, or refuse it.
#pragma once

#include "logique/url/url.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace logique {

struct EtatNavigation {
    std::optional<Url> instance;
    // Seconds since 1970 until which https pages of other origins may stay in the web view (a
    // sign-in that the instance sent elsewhere, on its way back).
    std::optional<std::int64_t> echeance_redirection;
};

// How long a sign-in sent away by the instance may run inside the web view.
inline constexpr std::int64_t duree_redirection = 600;

enum class GenreDecision { autoriser, ouvrir_dehors, composer, refuser };

struct DecisionNavigation {
    GenreDecision genre = GenreDecision::refuser;
    std::string numero; // composer: the number to dial
    std::string schema; // refuser: the address's scheme, the only part of it the log may name

    friend bool operator==(const DecisionNavigation&, const DecisionNavigation&) = default;
};

// Decides a navigation of the main web view at time `maintenant` (seconds since 1970); opens,
// keeps or closes the redirection window in `etat`.
[[nodiscard]] DecisionNavigation decider_navigation(EtatNavigation& etat, std::string_view adresse,
                                                    std::int64_t maintenant);

// Decides a request for a new window: never one of the shell's own. A call link dials only when
// the request comes from the instance's own page (`depuis_instance`): a site shown during a
// sign-in, or the first-run page, has no say over the phone.
[[nodiscard]] DecisionNavigation decider_nouvelle_fenetre(std::string_view adresse,
                                                          bool depuis_instance);

} // namespace logique
