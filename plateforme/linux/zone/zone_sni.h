// The notification-area icon served by the program itself over the session bus: an
// org.kde.StatusNotifierItem at /StatusNotifierItem with its com.canonical.dbusmenu menu at
// /MenuBar, registered with every StatusNotifierWatcher (the panel) that appears. Qt's own tray
// icon is not used: it decides once per process whether a panel exists and never uses one that
// appears later.
#pragma once

#include "coque/facilites/zone_notification.h"
#include "jeton_panneau.h"

#include <QDBusConnection>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>

class QDBusServiceWatcher;

namespace plateforme {

class AdaptateurMenu;
class AdaptateurSni;
class PorteurDbus;

class ZoneSni final : public coque::ZoneNotification {
public:
    // A token the panel gives and no action of the user follows is dropped after
    // `validite_jeton`: a menu is chosen from within seconds of its opening.
    explicit ZoneSni(std::chrono::milliseconds validite_jeton = std::chrono::seconds(10));
    ZoneSni(const ZoneSni&) = delete;
    ZoneSni& operator=(const ZoneSni&) = delete;
    ~ZoneSni() override;

    // On the UI thread, after QCoreApplication exists. Succeeds once the item is on the bus,
    // whether or not a panel is there to show it.
    [[nodiscard]] std::expected<void, std::string>
    creer(const coque::ApparenceIcone& apparence, coque::GestionnairesZone gestionnaires) override;
    [[nodiscard]] bool existe() const override { return cree_.load(std::memory_order_acquire); }
    void appliquer(const coque::ApparenceIcone& apparence) override;

    // The bus name under which the item is registered with the panel.
    [[nodiscard]] QString service() const { return service_; }

private:
    void inscrire();

    QDBusConnection connexion_;
    JetonPanneau jeton_; // shared by the icon and its menu
    std::unique_ptr<PorteurDbus> porteur_element_;
    std::unique_ptr<PorteurDbus> porteur_menu_;
    AdaptateurSni* element_ = nullptr;        // owned by porteur_element_
    AdaptateurMenu* menu_ = nullptr;          // owned by porteur_menu_
    QDBusServiceWatcher* guetteur_ = nullptr; // owned by porteur_element_
    QString service_;
    bool nom_pris_ = false;
    std::atomic<bool> cree_{false};
};

} // namespace plateforme
