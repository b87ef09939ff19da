// The program's own exit and restart. Any thread: both are handed to the UI thread and return
// at once.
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
};

} // namespace coque
