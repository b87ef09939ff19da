// The asynchronous runtime: worker threads for background tasks, the one way to the UI thread,
// and timers. Every call may be made from any thread and returns at once: nothing here ever
// waits for another thread.
#pragma once

#include <chrono>
#include <functional>

namespace coque {

class Executeur {
public:
    virtual ~Executeur() = default;
    // Runs `tache` on a worker thread. At exit the program waits for these tasks, so a task may
    // wait on a file but never on the UI thread nor on the network.
    virtual void lancer(std::function<void()> tache) = 0;
    // The one hand-off to the UI thread: runs `tache` there after the current event, without
    // waiting for it. Once the event loop has ended, the task is dropped.
    virtual void sur_fil_principal(std::function<void()> tache) = 0;
    // Runs `tache` on a worker thread once `delai` has passed (never after the event loop ended).
    virtual void apres(std::chrono::milliseconds delai, std::function<void()> tache) = 0;
};

} // namespace coque
