// Whether a panel shows StatusNotifierItems now: a StatusNotifierWatcher is on the bus and says
// that a host (the panel's tray) is registered with it. GNOME without an extension has none.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <optional>

class QDBusServiceWatcher;

namespace plateforme {

class HoteSni final : public QObject {
    Q_OBJECT
public:
    // On the UI thread. `changement` gets the first answer, then every change.
    HoteSni(QDBusConnection connexion, std::function<void(bool present)> changement,
            QObject* parent);

    // Asks the bus again; the answer arrives later, through the event loop.
    Q_SLOT void lire();

private:
    void signaler(bool present);

    QDBusConnection connexion_;
    std::function<void(bool)> changement_;
    QDBusServiceWatcher* guetteur_ = nullptr;
    std::optional<bool> dernier_;
};

} // namespace plateforme
