// Which display system Qt runs the program on, where the two ask for different calls.
#pragma once

#include <QGuiApplication>

namespace plateforme {

// Qt's Wayland platforms are "wayland" and its variants ("wayland-egl"...).
[[nodiscard]] inline bool sur_wayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace plateforme
