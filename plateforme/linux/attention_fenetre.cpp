#include "attention_fenetre.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace plateforme {

namespace {

// Skipped on Wayland (see the header): there the window's activation request stands for it.
bool urgence_possible() {
    return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

} // namespace

void demander_attention(QWidget& fenetre) {
    if (auto* fenetre_native = fenetre.windowHandle(); fenetre_native && urgence_possible()) {
        fenetre_native->alert(0); // until the window comes to the foreground
    }
}

void annuler_attention(QWidget& fenetre) {
    if (auto* fenetre_native = fenetre.windowHandle(); fenetre_native && urgence_possible()) {
        QMetaObject::invokeMethod(fenetre_native, "_q_clearAlert", Qt::DirectConnection);
    }
}

} // namespace plateforme
