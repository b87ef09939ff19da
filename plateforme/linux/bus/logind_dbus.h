// systemd-logind (org.freedesktop.login1 on the system bus): a "block" inhibitor of sleep and
// idle, held as a file descriptor that releases it when closed; and PrepareForSleep, which tells
// that the system is going to sleep (true) or has woken up (false).
#pragma once

#include "prise_dbus.h"

#include <QDBusUnixFileDescriptor>
#include <QString>

namespace plateforme {

class LogindDbus final : public QObject {
    Q_OBJECT
public:
    // On the UI thread: `sommeil` gets PrepareForSleep's argument there.
    explicit LogindDbus(std::function<void(bool)> sommeil, QObject* parent = nullptr);
    void prendre(const QString& application, const QString& raison);
    void rendre() { prise_.rendre(); }

private slots:
    void preparation_sommeil(bool debut);

private:
    std::function<void(bool)> sommeil_;
    PriseDbus<QDBusUnixFileDescriptor> prise_; // its last copy closes the descriptor
};

} // namespace plateforme
