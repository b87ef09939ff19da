#include "jeton_activation.h"

#include "systeme_graphique.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <xcb/xcb.h>

namespace plateforme {
namespace {

// Set only while an event that brought a token is handled; the UI thread alone touches it.
QString jeton_courant;

// An X11 startup id ends with "_TIME" and the X server time of the user's action, as launchers
// write it; that time is what the window manager weighs.
std::optional<xcb_timestamp_t> temps_du_jeton(const QString& jeton) {
    const auto position = jeton.lastIndexOf(QLatin1String("_TIME"));
    if (position < 0) {
        return std::nullopt;
    }
    bool lu = false;
    const auto temps = jeton.mid(position + 5).toUInt(&lu);
    if (!lu || temps == 0) {
        return std::nullopt;
    }
    return temps;
}

xcb_atom_t atome(xcb_connection_t* connexion, const char* nom) {
    const auto demande =
        xcb_intern_atom(connexion, 0, static_cast<std::uint16_t>(std::strlen(nom)), nom);
    auto* reponse = xcb_intern_atom_reply(connexion, demande, nullptr);
    const xcb_atom_t resultat =
        reponse != nullptr ? reponse->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reponse);
    return resultat;
}

// One 32-bit value of a window's property, when it has one of that type.
std::optional<std::uint32_t> propriete_32(xcb_connection_t* connexion, xcb_window_t fenetre,
                                          xcb_atom_t nom, xcb_atom_t type) {
    const auto demande = xcb_get_property(connexion, 0, fenetre, nom, type, 0, 1);
    auto* reponse = xcb_get_property_reply(connexion, demande, nullptr);
    std::optional<std::uint32_t> valeur;
    if (reponse != nullptr && reponse->type == type && reponse->format == 32 &&
        xcb_get_property_value_length(reponse) >= 4) {
        valeur = *static_cast<const std::uint32_t*>(xcb_get_property_value(reponse));
    }
    std::free(reponse);
    return valeur;
}

// The time of this program's last user input as Qt tells the window manager: on the window
// that _NET_WM_USER_TIME_WINDOW names when the window manager supports it, else on the window.
std::optional<xcb_timestamp_t> temps_utilisateur_qt(xcb_connection_t* connexion,
                                                    xcb_window_t fenetre,
                                                    xcb_atom_t temps_utilisateur) {
    const auto fenetre_temps = atome(connexion, "_NET_WM_USER_TIME_WINDOW");
    const auto porteuse = fenetre_temps == XCB_ATOM_NONE
                              ? std::nullopt
                              : propriete_32(connexion, fenetre, fenetre_temps, XCB_ATOM_WINDOW);
    const auto temps =
        propriete_32(connexion, porteuse.value_or(fenetre), temps_utilisateur, XCB_ATOM_CARDINAL);
    return temps && *temps != 0 ? temps : std::nullopt;
}

// X times wrap around after 49 days: compared as a difference.
bool plus_ancien(xcb_timestamp_t a, xcb_timestamp_t b) {
    return static_cast<std::int32_t>(a - b) < 0;
}

// Asks the window manager, as an application (source 1), to activate the window in the name of
// the user's action at `temps`; what Qt asks on its own carries its last event's time, older
// than the click in another program that launched us, and is refused as focus stealing. A token
// older than our own last user input (GNOME's panel through Xwayland stamps its tokens with the
// compositor's clock) is refused the same way: Qt's own request does better, and false says so.
bool activer_x11(QWindow& fenetre, xcb_timestamp_t temps) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return false;
    }
    auto* connexion = x11->connection();
    const auto identifiant = static_cast<xcb_window_t>(fenetre.winId());
    const auto actif = atome(connexion, "_NET_ACTIVE_WINDOW");
    const auto temps_utilisateur = atome(connexion, "_NET_WM_USER_TIME");
    if (actif == XCB_ATOM_NONE || temps_utilisateur == XCB_ATOM_NONE) {
        return false;
    }
    if (const auto temps_qt = temps_utilisateur_qt(connexion, identifiant, temps_utilisateur);
        temps_qt && plus_ancien(temps, *temps_qt)) {
        return false;
    }
    xcb_change_property(connexion, XCB_PROP_MODE_REPLACE, identifiant, temps_utilisateur,
                        XCB_ATOM_CARDINAL, 32, 1, &temps);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = identifiant;
    message.type = actif;
    message.data.data32[0] = 1;
    message.data.data32[1] = temps;
    const auto* ecran = xcb_setup_roots_iterator(xcb_get_setup(connexion)).data;
    xcb_send_event(connexion, 0, ecran->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connexion);
    return true;
}

} // namespace

QString jeton_de_lancement() {
    for (const char* variable : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        if (auto jeton = qEnvironmentVariable(variable); !jeton.isEmpty()) {
            return jeton;
        }
    }
    return {};
}

QString jeton_activation_courant() {
    return jeton_courant;
}

void avec_jeton_activation(const QString& jeton, const std::function<void()>& f) {
    jeton_courant = jeton;
    f();
    jeton_courant.clear();
}

void activer_au_premier_affichage(QWidget& fenetre) {
    auto* natif = fenetre.windowHandle();
    if (natif == nullptr || !sur_wayland() || qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN")) {
        return;
    }
    // The first expose draws and commits the window's first frame; the request goes after it.
    class PremierAffichage final : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* objet, QEvent* evenement) override {
            auto* fenetre_native = static_cast<QWindow*>(objet);
            if (evenement->type() == QEvent::Expose && fenetre_native->isExposed()) {
                fenetre_native->removeEventFilter(this);
                QTimer::singleShot(0, fenetre_native, [fenetre_native] {
                    fenetre_native->requestActivate(); // spends XDG_ACTIVATION_TOKEN
                });
                deleteLater();
            }
            return false;
        }
    };
    natif->installEventFilter(new PremierAffichage(natif));
}

void restaurer_fenetre(QWidget& fenetre) {
    const auto etat = fenetre.windowState() & ~Qt::WindowMinimized;
    if (fenetre.isVisible()) {
        fenetre.hide();
        fenetre.setWindowState(etat);
        fenetre.show();
        return;
    }
    fenetre.setWindowState(etat);
}

bool activer_fenetre_restauree(QWidget& fenetre) {
    fenetre.raise();
    if (jeton_courant.isEmpty()) {
        return false;
    }
    if (sur_wayland()) {
        // A new surface: the request must wait for its first frame.
        qputenv("XDG_ACTIVATION_TOKEN", std::exchange(jeton_courant, QString()).toUtf8());
        activer_au_premier_affichage(fenetre);
        return true;
    }
    activer_fenetre(fenetre);
    return true;
}

void activer_fenetre(QWidget& fenetre) {
    fenetre.raise();
    const auto jeton = std::exchange(jeton_courant, QString());
    auto* natif = fenetre.windowHandle();
    if (!jeton.isEmpty() && natif != nullptr) {
        if (sur_wayland()) {
            // Qt's Wayland plugin hands this variable's token to the compositor with the next
            // activation request (xdg-activation), then clears it.
            qputenv("XDG_ACTIVATION_TOKEN", jeton.toUtf8());
        } else if (const auto temps = temps_du_jeton(jeton);
                   temps && QGuiApplication::platformName() == QLatin1String("xcb") &&
                   activer_x11(*natif, *temps)) {
            return;
        }
    }
    fenetre.activateWindow();
}

} // namespace plateforme
