// The script bridge: pages call the shell's commands by name with a JSON object of arguments.
// The desktop layer carries each call with the calling document's origin, which pages cannot
// forge; the core decides whether that origin may call the command before anything runs.
#pragma once

#include <functional>
#include <string>

namespace coque {

struct ReponsePont {
    bool succes = false;
    std::string json; // the result, or the error as a JSON value (a bare string for our errors)
    // The caller may not call this command: the transport denies the request itself.
    bool refuse = false;

    static ReponsePont resultat(std::string json) { return {true, std::move(json), false}; }
    static ReponsePont erreur(std::string json) { return {false, std::move(json), false}; }
    static ReponsePont refus() { return {false, {}, true}; }
};

struct AppelPont {
    std::string origine; // serialised origin of the calling document, "null" when opaque
    std::string commande;
    std::string arguments; // JSON text, empty when the page passed none
    // Answers the page exactly once, from any thread.
    std::function<void(ReponsePont)> repondre;
};

// A real click of the user on a link (not one a script made), reported by the shell's own
// script, which runs apart from the page's in every frame, before the navigation it causes.
struct ClicSignale {
    std::string origine;        // serialised origin of the clicked document, as the engine gives it
    std::string adresse;        // the link's address
    bool document_haut = false; // the top document got the click, not a frame
};

class Pont {
public:
    virtual ~Pont() = default;
    // Installs the one handler that receives every call, on the UI thread.
    virtual void installer(std::function<void(AppelPont)> gestionnaire) = 0;
    // Installs the one handler that receives every click report, on the UI thread.
    virtual void installer_clics(std::function<void(ClicSignale)> gestionnaire) = 0;
};

} // namespace coque
