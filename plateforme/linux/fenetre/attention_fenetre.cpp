/*
 * Sets and clears the X11 urgency hint on a widget's native window; under Wayland, or before the
 * widget has a native window, both calls return without effect.
 */
#include "attention_fenetre.h"

#include "systeme_graphique.h"

#include <QWidget>
#include <QWindow>

namespace plateforme {

void demander_attention(QWidget& fenetre) {
    if (auto* fenetre_native = fenetre.windowHandle(); fenetre_native && !sur_wayland()) {
        fenetre_native->alert(0); // until the window comes to the foreground
    }
}

void annuler_attention(QWidget& fenetre) {
    if (auto* fenetre_native = fenetre.windowHandle(); fenetre_native && !sur_wayland()) {
        QMetaObject::invokeMethod(fenetre_native, "_q_clearAlert", Qt::DirectConnection);
    }
}

} // namespace plateforme
