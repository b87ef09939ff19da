// org.freedesktop.ScreenSaver's Inhibit on the session bus: what KDE, Xfce, LXQt and most
// screen lockers honour where no portal runs. It keeps the session from going idle only.
#pragma once

#include "prise_dbus.h"

#include <QString>

namespace plateforme {

class InhibitionEcran {
public:
    InhibitionEcran();
    void prendre(const QString& application, const QString& raison);
    void rendre() { prise_.rendre(); }

private:
    PriseDbus<uint> prise_; // the cookie that UnInhibit takes back
};

} // namespace plateforme
