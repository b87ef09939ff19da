// A window's attention request while it cannot come to the foreground (an incoming call).
// X11: the urgency hint through QWindow::alert(). Qt offers no call to stop it before the window
// is activated; its private slot _q_clearAlert does exactly that and is reachable through the
// meta-object. Remove once Qt has a public way to clear the alert.
// Wayland has no urgency hint, and Qt 6.4's Wayland client ignores alert(): both calls do
// nothing there. The window's activation request (xdg-activation), which the compositor grants
// or turns into its own attention state, is the Wayland way, and comes with the activation.
#pragma once

class QWidget;

namespace plateforme {

void demander_attention(QWidget& fenetre);
void annuler_attention(QWidget& fenetre);

} // namespace plateforme
