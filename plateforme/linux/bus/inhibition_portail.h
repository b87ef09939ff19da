// The XDG desktop portal's Inhibit (org.freedesktop.portal.Inhibit on the session bus), the
// desktop-neutral way: each desktop's backend turns it into its own session manager's inhibitor.
#pragma once

#include "prise_dbus.h"

#include <QString>

namespace plateforme {

class InhibitionPortail {
public:
    InhibitionPortail();
    // Asks that the session neither goes idle nor suspends; `fin(false)` when no portal runs
    // or it refuses.
    void prendre(const QString& raison, std::function<void(bool)> fin);
    void rendre() { prise_.rendre(); }

private:
    PriseDbus<QString> prise_; // the Request object: closing it ends the inhibition
    unsigned jetons_ = 0;
};

} // namespace plateforme
