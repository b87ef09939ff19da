// Cancelling a window's attention request. Qt offers QWindow::alert() to start one but no call to
// stop it before the window is activated; its private slot _q_clearAlert does exactly that and
// is reachable through the meta-object. Remove once Qt has a public way to clear the alert.
#pragma once

class QWidget;

namespace plateforme {

void demander_attention(QWidget& fenetre);
void annuler_attention(QWidget& fenetre);

} // namespace plateforme
