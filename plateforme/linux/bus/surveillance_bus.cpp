/*
 * Turns the loss of the session bus connection into one call of `perdu`.
 */
#include "surveillance_bus.h"

#include <QDBusConnection>

namespace plateforme {

SurveillanceBus::SurveillanceBus(std::function<void()> perdu, QObject* parent)
    : QObject(parent), perdu_(std::move(perdu)) {
    QDBusConnection::sessionBus().connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                                          QStringLiteral("org.freedesktop.DBus.Local"),
                                          QStringLiteral("Disconnected"), this, SLOT(deconnecte()));
}

void SurveillanceBus::deconnecte() {
    if (perdu_) {
        // perdu_ is emptied before the call, so another signal, even during it, finds nothing to
        // run.
        std::exchange(perdu_, nullptr)();
    }
}

} // namespace plateforme
