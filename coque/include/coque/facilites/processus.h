// The program's own process: its exit, its restart, the memory it keeps. Any thread: each is
// handed to the UI thread and returns at once.
#pragma once

namespace coque {

class Processus {
public:
    virtual ~Processus() = default;
    // Ends the event loop; the process exits with `code`.
    virtual void quitter(int code) = 0;
    // Starts the program anew, then ends this process. The new run gets --minimise when this one
    // had it, and nothing else: never a call link of this run's command line.
    virtual void relancer() = 0;
    // A quiet moment has come (a call has ended, the window has gone to the notification area):
    // memory freed meanwhile goes back to the system, instead of staying with the process all
    // day. Moments close together are one.
    virtual void rendre_memoire() = 0;
};

} // namespace coque
