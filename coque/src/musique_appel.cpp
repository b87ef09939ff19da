// Music pauses for the call: the players that play when the call is answered are paused, and at
// its end those of them still paused are resumed; a player the user paused, stopped or started
// meanwhile is left as it is.
#include "coque/application.h"

#include <algorithm>

namespace coque {

void Application::changement_en_appel(bool en_appel) {
    if (en_appel) {
        // The call was answered: it rings no more.
        sonnerie_sans_commandes();
        const auto generation =
            etat_.musique.modifier([](EtatMusique& musique) { return ++musique.generation; });
        f_.lecteurs.lister([this, generation](const std::vector<Lecteur>& lecteurs) {
            pauser_lecteurs(generation, lecteurs);
        });
        return;
    }
    auto [generation, en_pause] = etat_.musique.modifier([](EtatMusique& musique) {
        return std::pair(++musique.generation, std::exchange(musique.en_pause, {}));
    });
    if (en_pause.empty()) {
        return;
    }
    f_.lecteurs.lister([this, generation, en_pause = std::move(en_pause)](
                           const std::vector<Lecteur>& lecteurs) mutable {
        reprendre_lecteurs(generation, std::move(en_pause), lecteurs);
    });
}

void Application::pauser_lecteurs(std::uint64_t generation, const std::vector<Lecteur>& lecteurs) {
    std::vector<std::string> a_pauser;
    for (const auto& lecteur : lecteurs) {
        if (lecteur.etat == EtatLecture::lecture) {
            a_pauser.push_back(lecteur.nom);
        }
    }
    const bool a_jour = etat_.musique.modifier([&](EtatMusique& musique) {
        // The call ended before the players answered: nothing to pause any more.
        if (musique.generation != generation) {
            return false;
        }
        for (const auto& nom : a_pauser) {
            if (std::ranges::find(musique.en_pause, nom) == musique.en_pause.end()) {
                musique.en_pause.push_back(nom);
            }
        }
        return true;
    });
    if (!a_jour || a_pauser.empty()) {
        return;
    }
    for (const auto& nom : a_pauser) {
        f_.lecteurs.mettre_en_pause(nom);
    }
    journaliser("appel : lecteurs mis en pause : " + std::to_string(a_pauser.size()));
}

void Application::reprendre_lecteurs(std::uint64_t generation, std::vector<std::string> en_pause,
                                     const std::vector<Lecteur>& lecteurs) {
    // Ours, and still paused: one the user started, stopped or closed meanwhile is not.
    std::erase_if(en_pause, [&](const std::string& nom) {
        return std::ranges::find(lecteurs, Lecteur{nom, EtatLecture::pause}) == lecteurs.end();
    });
    const bool nouvel_appel = etat_.musique.modifier([&](EtatMusique& musique) {
        if (musique.generation == generation) {
            return false;
        }
        // Another call was answered before the players answered: they stay paused for it.
        for (const auto& nom : en_pause) {
            if (std::ranges::find(musique.en_pause, nom) == musique.en_pause.end()) {
                musique.en_pause.push_back(nom);
            }
        }
        return true;
    });
    if (nouvel_appel || en_pause.empty()) {
        return;
    }
    for (const auto& nom : en_pause) {
        f_.lecteurs.reprendre(nom);
    }
    journaliser("fin d'appel : lecteurs repris : " + std::to_string(en_pause.size()));
}

} // namespace coque
