/*
 * Asks the X server which window the window manager holds as active, and compares it with ours. An
 * empty result means no answer could be had, and FenetreQt::a_le_focus() then falls back on Qt's
 * own view. Both requests wait for the server's reply, and each reply must be freed here.
 */
#include "focus_x11.h"

#include "systeme_graphique.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <xcb/xcb.h>

namespace plateforme {

std::optional<bool> active_selon_gestionnaire(QWindow& fenetre) {
    if (sur_wayland()) {
        return std::nullopt;
    }
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return std::nullopt;
    }
    auto* connexion = x11->connection();
    static constexpr char nom[] = "_NET_ACTIVE_WINDOW";
    // The 1 asks for the atom only if it already exists, so none is created.
    auto* atome = xcb_intern_atom_reply(
        connexion, xcb_intern_atom(connexion, 1, sizeof nom - 1, nom), nullptr);
    if (atome == nullptr) {
        return std::nullopt;
    }
    const xcb_atom_t actif = atome->atom;
    std::free(atome);
    if (actif == XCB_ATOM_NONE) {
        return std::nullopt; // no window manager ever named an active window
    }
    const auto* ecran = xcb_setup_roots_iterator(xcb_get_setup(connexion)).data;
    auto* reponse = xcb_get_property_reply(
        connexion, xcb_get_property(connexion, 0, ecran->root, actif, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    if (reponse == nullptr) {
        return std::nullopt;
    }
    std::optional<bool> resultat;
    // Type, format and length are checked before the value is read as one 32-bit window id.
    if (reponse->type == XCB_ATOM_WINDOW && reponse->format == 32 &&
        xcb_get_property_value_length(reponse) >= 4) {
        const auto active = *static_cast<const std::uint32_t*>(xcb_get_property_value(reponse));
        resultat = active == static_cast<std::uint32_t>(fenetre.winId());
    }
    std::free(reponse);
    return resultat;
}

} // namespace plateforme
