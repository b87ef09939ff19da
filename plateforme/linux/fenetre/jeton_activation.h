// The desktop's leave to bring our window forward. Desktops that prevent focus stealing (GNOME,
// KDE) let a window come to the front only with a token from the user's own action: a launcher
// hands one to the program it starts (XDG_ACTIVATION_TOKEN on Wayland, DESKTOP_STARTUP_ID on
// X11), a notification server sends one just before the action pressed (ActivationToken), a
// panel before the click on its icon. A token holds while the event that brought it is handled,
// on the UI thread; activating the window spends it.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace plateforme {

// The token this process was started with, read from its environment before Qt consumes it;
// empty when there is none.
[[nodiscard]] QString jeton_de_lancement();

// Runs `f` with `jeton` as the current token (none when empty), on the UI thread.
void avec_jeton_activation(const QString& jeton, const std::function<void()>& f);

// The token of the event being handled, empty outside one or when it brought none.
[[nodiscard]] QString jeton_activation_courant();

// Raises the window and asks for it to be activated, with the current token when there is one.
void activer_fenetre(QWidget& fenetre);

// After the window left the minimised state (restaurer_fenetre): activates it with the current
// token. Without one nothing is asked and false is returned, for the caller to ask for attention
// instead: on X11 a request in our own name carries a stale time and is refused as focus
// stealing (GNOME turns the refusal into a "… is ready" notification that pushes the call's
// own banner away), and Qt 6.4 on Wayland has no token of its own to give.
[[nodiscard]] bool activer_fenetre_restauree(QWidget& fenetre);

// Takes a minimised window out of that state by mapping it afresh, which window managers and
// compositors show un-minimised: Wayland's window protocol (xdg-shell) has no request for it,
// and on X11 mutter leaves an iconic window iconic when its client maps it again (the ICCCM
// way) without a focus request, which it would refuse without the user's token.
void restaurer_fenetre(QWidget& fenetre);

// After the window's first show: on Wayland, asks for its activation with this run's launcher
// token once the compositor has the window (Qt 6.4 makes no request at a first show, and a
// request made before the window is drawn is dropped). Nothing elsewhere: X11's startup id is
// Qt's own business at a first show.
void activer_au_premier_affichage(QWidget& fenetre);

} // namespace plateforme
