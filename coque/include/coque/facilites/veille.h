// The desktop's sleep and screen lock, as the phone meets them: kept away while a call rings or
// runs, and the system's waking up reported. Every call is made on the UI thread and returns at
// once: the desktop answers later, and a request it refuses is simply not held.
#pragma once

#include <functional>
#include <string>

namespace coque {

class Veille {
public:
    virtual ~Veille() = default;
    // Asks the desktop not to go idle (screen lock, blanking) nor suspend until permettre().
    // `application` and `raison` are what the desktop may show the user. Called again while
    // held, it changes nothing.
    virtual void empecher(const std::string& application, const std::string& raison) = 0;
    // Withdraws the request, including one the desktop has not answered yet; nothing when none
    // is held. Nothing of it is left behind.
    virtual void permettre() = 0;
    // The system woke from sleep or hibernation; the handler runs on the UI thread.
    virtual void sur_reveil(std::function<void()> reveil) = 0;
};

} // namespace coque
