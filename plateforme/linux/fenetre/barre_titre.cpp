/*
 * Draws a title bar inside a frameless window and turns mouse input into window actions.
 * barre_titre_propre() decides whether the bar is wanted; BarreTitre then paints from the window's
 * title and activation state, and watches that window through an event filter to know when to
 * repaint. Moves and resizes are handed to the windowing system through the native QWindow, so
 * they do nothing until that exists. Edge resizing is separate: a Bords filter sits on the native
 * window and sees the pointer before the bar or the page.
 */
#include "barre_titre.h"

#include "systeme_graphique.h"

#include <QDir>
#include <QEvent>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>
#include <utility>

namespace plateforme {

namespace {

// GNOME 43's light style (libadwaita): header bar, its bottom line, title and button shades.
const QColor fond_actif(0xeb, 0xeb, 0xeb);
const QColor fond_inactif(0xfa, 0xfa, 0xfa);
const QColor ligne_basse(0xd8, 0xd8, 0xd8);
const QColor texte_actif(0x2e, 0x2e, 0x2e);
const QColor texte_inactif(0x8e, 0x8e, 0x8e);
constexpr int diametre_bouton = 24;
constexpr int marge_bouton = 11;
constexpr int bord = 6; // the band along each edge that resizes the window

// Left excludes right and top excludes bottom, so the result is one edge, one corner or nothing.
// In a window 1100 wide, x = 5 gives the left edge, x = 1094 the right one, and x = 6 to 1093
// neither. A maximised or full-screen window has no resizable edge.
Qt::Edges bords_sous(const QWindow& fenetre, QPointF position) {
    if (fenetre.windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        return {};
    }
    Qt::Edges bords;
    if (position.x() < bord) {
        bords |= Qt::LeftEdge;
    } else if (position.x() >= fenetre.width() - bord) {
        bords |= Qt::RightEdge;
    }
    if (position.y() < bord) {
        bords |= Qt::TopEdge;
    } else if (position.y() >= fenetre.height() - bord) {
        bords |= Qt::BottomEdge;
    }
    return bords;
}

// Expects at least one edge: an empty set would fall through to the vertical cursor, so the caller
// tests for it first.
Qt::CursorShape curseur_de(Qt::Edges bords) {
    if (bords == (Qt::LeftEdge | Qt::TopEdge) || bords == (Qt::RightEdge | Qt::BottomEdge)) {
        return Qt::SizeFDiagCursor;
    }
    if (bords == (Qt::RightEdge | Qt::TopEdge) || bords == (Qt::LeftEdge | Qt::BottomEdge)) {
        return Qt::SizeBDiagCursor;
    }
    return (bords & (Qt::LeftEdge | Qt::RightEdge)) ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

// Sees the window's mouse events before its widgets (the web view takes the rest).
class Bords final : public QObject {
public:
    // The native window is also the parent, so the filter is destroyed with it and the reference
    // does not outlive its target.
    explicit Bords(QWindow& fenetre) : QObject(&fenetre), fenetre_(fenetre) {}

    bool eventFilter(QObject* /*objet*/, QEvent* evenement) override {
        const auto type = evenement->type();
        if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress) {
            return false;
        }
        const auto* souris = static_cast<QMouseEvent*>(evenement);
        const auto bords = bords_sous(fenetre_, souris->position());
        // Only a move with no button held changes the cursor; during a drag it stays as it was.
        if (type == QEvent::MouseMove && souris->buttons() == Qt::NoButton) {
            if (bords) {
                fenetre_.setCursor(curseur_de(bords));
                // Remembers that the cursor came from here, so that it is unset once on leaving
                // the band and not at every later move.
                curseur_pose_ = true;
            } else if (std::exchange(curseur_pose_, false)) {
                fenetre_.unsetCursor();
            }
            return false;
        }
        if (type == QEvent::MouseButtonPress && souris->button() == Qt::LeftButton && bords) {
            // True consumes the press, so the widget under the band does not get a click as well;
            // if the platform cannot start the resize, false lets the press through.
            return fenetre_.startSystemResize(bords);
        }
        return false;
    }

private:
    QWindow& fenetre_;
    bool curseur_pose_ = false;
};

} // namespace

bool barre_titre_propre() {
    if (!sur_wayland() || qEnvironmentVariableIsSet("QT_WAYLAND_DECORATION")) {
        return false;
    }
    // The variable is a colon-separated list: "ubuntu:GNOME" gives two entries, and the second
    // matches.
    const auto bureaux = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    if (!bureaux.contains(QLatin1String("GNOME"), Qt::CaseInsensitive)) {
        return false;
    }
    // Qt 6.8 brings GNOME's own look as a decoration plugin ("adwaita", Debian 13), which Qt
    // chooses on GNOME by itself, with shadows and rounded corners: this bar is for the Qt
    // versions without it.
    const QDir decorations(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                           QStringLiteral("/wayland-decoration-client"));
    // A missing directory lists nothing too, and so leads to the bar being used.
    return decorations.entryList({QStringLiteral("libadwaita*")}, QDir::Files).isEmpty();
}

BarreTitre::BarreTitre(QWidget& fenetre) : QWidget(&fenetre), fenetre_(fenetre) {
    setFixedHeight(hauteur);
    // Without tracking, moves arrive only while a button is held, and the close button would not
    // react to hovering.
    setMouseTracking(true);
    // Qt skips erasing the background, so paintEvent has to cover the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    fenetre_.installEventFilter(this);
}

// Computed from the current width at each call, so painting and hit tests agree after a resize.
// Vertically (46 - 24) / 2 = 11, the same as the right margin.
QRect BarreTitre::bouton_fermer() const {
    return {width() - marge_bouton - diametre_bouton, (hauteur - diametre_bouton) / 2,
            diametre_bouton, diametre_bouton};
}

void BarreTitre::paintEvent(QPaintEvent* /*evenement*/) {
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    const bool active = fenetre_.isActiveWindow();
    peintre.fillRect(rect(), active ? fond_actif : fond_inactif);
    peintre.fillRect(QRect(0, hauteur - 1, width(), 1), ligne_basse);

    const auto bouton = bouton_fermer();
    auto police = font();
    police.setBold(true);
    peintre.setFont(police);
    peintre.setPen(active ? texte_actif : texte_inactif);
    // Centred on the window, clear of the button on each side.
    const int reserve = width() - bouton.left() + marge_bouton;
    // For a width of 1100 the button starts at 1065, so the reserve is 1100 - 1065 + 11 = 46 on
    // each side and 1008 remain for the title.
    const QRect zone_titre(reserve, 0, width() - 2 * reserve, hauteur);
    peintre.drawText(zone_titre, Qt::AlignCenter,
                     peintre.fontMetrics().elidedText(fenetre_.windowTitle(), Qt::ElideRight,
                                                      zone_titre.width()));

    // The close button: a soft round shade, darker under the pointer and pressed, and a cross.
    const int ombre = appui_fermer_ ? 56 : survol_fermer_ ? 36 : 20;
    peintre.setPen(Qt::NoPen);
    peintre.setBrush(QColor(0, 0, 0, ombre));
    peintre.drawEllipse(bouton);
    QPen croix(active ? texte_actif : texte_inactif);
    croix.setWidthF(1.6);
    croix.setCapStyle(Qt::RoundCap);
    peintre.setPen(croix);
    // Eight pixels off each side of the 24-pixel circle leave a cross 8 pixels wide.
    const QRectF branches = QRectF(bouton).adjusted(8, 8, -8, -8);
    peintre.drawLine(branches.topLeft(), branches.bottomRight());
    peintre.drawLine(branches.topRight(), branches.bottomLeft());
}

void BarreTitre::mousePressEvent(QMouseEvent* evenement) {
    if (evenement->button() != Qt::LeftButton) {
        return;
    }
    if (bouton_fermer().contains(evenement->position().toPoint())) {
        // The press only arms the button; closing waits for the release, so sliding off it
        // cancels.
        appui_fermer_ = true;
        update();
        return;
    }
    if (auto* natif = fenetre_.windowHandle(); natif != nullptr) {
        natif->startSystemMove();
    }
}

void BarreTitre::mouseReleaseEvent(QMouseEvent* evenement) {
    // The exchange disarms the button wherever the release lands, and a release without an armed
    // press does nothing.
    if (evenement->button() == Qt::LeftButton && std::exchange(appui_fermer_, false)) {
        update();
        if (bouton_fermer().contains(evenement->position().toPoint())) {
            fenetre_.close(); // the window's own close request, as a system frame's button
        }
    }
}

void BarreTitre::mouseDoubleClickEvent(QMouseEvent* evenement) {
    if (evenement->button() == Qt::LeftButton &&
        !bouton_fermer().contains(evenement->position().toPoint())) {
        fenetre_.isMaximized() ? fenetre_.showNormal() : fenetre_.showMaximized();
    }
}

void BarreTitre::mouseMoveEvent(QMouseEvent* evenement) {
    const bool survol = bouton_fermer().contains(evenement->position().toPoint());
    if (survol != survol_fermer_) {
        survol_fermer_ = survol;
        update();
    }
}

void BarreTitre::leaveEvent(QEvent* /*evenement*/) {
    survol_fermer_ = false;
    update();
}

void BarreTitre::changeEvent(QEvent* evenement) {
    if (evenement->type() == QEvent::ActivationChange) {
        update();
    }
    QWidget::changeEvent(evenement);
}

bool BarreTitre::eventFilter(QObject* /*objet*/, QEvent* evenement) {
    // The window's own events: its title, and its activation (which its children are not
    // always told of).
    if (evenement->type() == QEvent::WindowTitleChange ||
        evenement->type() == QEvent::ActivationChange) {
        update();
    }
    // The window still has to handle these events itself, so none is consumed.
    return false;
}

// Needs the native window, so call it once that exists, and once only: each call adds another
// filter.
void bords_redimensionnables(QWidget& fenetre) {
    if (auto* natif = fenetre.windowHandle(); natif != nullptr) {
        natif->installEventFilter(new Bords(*natif));
    }
}

} // namespace plateforme
