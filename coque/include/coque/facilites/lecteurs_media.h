// The desktop's media players (MPRIS on Linux): paused while a call runs, resumed after it.
// Calls are made on the UI thread and return at once; answers come later, on the UI thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace coque {

enum class EtatLecture { lecture, pause, arret, inconnu };

struct Lecteur {
    std::string nom; // the player's name on the bus
    EtatLecture etat = EtatLecture::inconnu;
    friend bool operator==(const Lecteur&, const Lecteur&) = default;
};

class LecteursMedia {
public:
    virtual ~LecteursMedia() = default;
    // Every player there now, with its state; a player that does not answer is left out or
    // reported as `inconnu`. `fin` is always called, possibly with an empty list.
    virtual void lister(std::function<void(std::vector<Lecteur>)> fin) = 0;
    // Requests whose outcome nobody waits for; a player gone meanwhile is ignored.
    virtual void mettre_en_pause(const std::string& nom) = 0;
    virtual void reprendre(const std::string& nom) = 0;
};

} // namespace coque
