// Small system facilities: the default opener (UI thread), launch at sign-in (any thread: it
// reads and writes a file), the user's languages, and the program's own exit and restart (any
// thread: both are handed to the UI thread and return at once).
#pragma once

#include <expected>
#include <string>
#include <vector>

namespace coque {

class Ouvreur {
public:
    virtual ~Ouvreur() = default;
    // Opens the address with the desktop's default handler (browser, mail program).
    [[nodiscard]] virtual std::expected<void, std::string> ouvrir(const std::string& adresse) = 0;
};

class DemarrageSession {
public:
    virtual ~DemarrageSession() = default;
    [[nodiscard]] virtual std::expected<bool, std::string> actif() const = 0;
    [[nodiscard]] virtual std::expected<void, std::string> changer(bool actif) = 0;
};

class Processus {
public:
    virtual ~Processus() = default;
    // The user's preferred interface languages, most preferred first (e.g. "fr-FR").
    [[nodiscard]] virtual std::vector<std::string> langues_preferees() const = 0;
    // Ends the event loop; the process exits with `code`.
    virtual void quitter(int code) = 0;
    // Starts the program anew, then ends this process. The new run gets --minimise when this one
    // had it, and nothing else: never a call link of this run's command line.
    virtual void relancer() = 0;
};

} // namespace coque
