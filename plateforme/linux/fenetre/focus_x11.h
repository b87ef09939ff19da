// Whether a window has the focus, as the window manager tells it. On X11 Qt learns of a lost
// focus only from FocusOut events, and KWin's Xwayland does not always send the phone one when
// another X11 program is activated: Qt then still calls the phone active. The window manager's
// _NET_ACTIVE_WINDOW on the root window says which window it activated.
#pragma once

#include <optional>

class QWindow;

namespace plateforme {

// On X11, whether `fenetre` is the window manager's active window; nullopt on Wayland, without
// a window manager that tells it, or when the X server does not answer.
[[nodiscard]] std::optional<bool> active_selon_gestionnaire(QWindow& fenetre);

} // namespace plateforme
