// The notification-area icon (tray) with its tooltip and context menu. creer() on the UI thread;
// the handlers run there.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace coque {

struct ImageIcone {
    std::uint32_t largeur = 0, hauteur = 0;
    std::vector<std::uint8_t> pixels; // RGBA, not premultiplied
};

// One line of the tray menu as shown: an entry (logique::EntreeMenu names which) or a separator.
struct LigneMenu {
    enum class Genre { simple, case_a_cocher, separateur };
    Genre genre = Genre::simple;
    std::string id;
    std::string libelle;
    bool actif = true;
    bool coche = false;
};

struct ApparenceIcone {
    std::vector<ImageIcone> images; // the same picture at each size a panel may draw
    std::string infobulle;          // lines joined by "\n"
    std::vector<LigneMenu> menu;
};

struct GestionnairesZone {
    std::function<void(const std::string& id)> menu; // a menu entry was chosen
    std::function<void()> clic_gauche;               // left click, on release
    // Whether a panel shows the icon now (a StatusNotifierItem host is there): told once soon
    // after creation, then at every change.
    std::function<void(bool affichee)> affichage;
};

class ZoneNotification {
public:
    virtual ~ZoneNotification() = default;
    [[nodiscard]] virtual std::expected<void, std::string>
    creer(const ApparenceIcone& apparence, GestionnairesZone gestionnaires) = 0;
    // From any thread.
    [[nodiscard]] virtual bool existe() const = 0;
    // From any thread; carried out on the UI thread. Failures are ignored by callers.
    virtual void appliquer(const ApparenceIcone& apparence) = 0;
};

} // namespace coque
