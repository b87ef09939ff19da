// The asynchronous runtime: worker threads for background tasks, the UI thread for what must run
// there, and timers. No call blocks its caller.
#pragma once

#include <chrono>
#include <functional>

namespace coque {

class Executeur {
public:
    virtual ~Executeur() = default;
    // Runs `tache` on a worker thread.
    virtual void lancer(std::function<void()> tache) = 0;
    // Runs `tache` on the UI thread, after the current event.
    virtual void sur_fil_principal(std::function<void()> tache) = 0;
    // Runs `tache` on a worker thread once `delai` has passed.
    virtual void apres(std::chrono::milliseconds delai, std::function<void()> tache) = 0;
};

} // namespace coque
