// A title bar of our own for desktops that draw no frame around a Wayland window. GNOME's
// compositor (mutter) offers no server-side decorations, and Qt 6.4 then draws its "bradient"
// frame (the only decoration plugin it ships), which looks like no GNOME program. On GNOME the
// window goes without a system frame and carries this bar instead, drawn as GNOME's own
// programs draw their header bar: the title centred in bold, one round close button, dragging
// moves the window, a double click maximises it, and its edges resize it. Desktops that offer
// server-side decorations (KDE, sway) keep their own frame.
#pragma once

#include <QWidget>

namespace plateforme {

// Whether the window goes without a system frame and carries BarreTitre: on Wayland under
// GNOME, unless the user chose a Qt decoration (QT_WAYLAND_DECORATION) or Qt has GNOME's own.
[[nodiscard]] bool barre_titre_propre();

class BarreTitre final : public QWidget {
public:
    // `fenetre` is the top-level window the bar moves, closes and resizes.
    explicit BarreTitre(QWidget& fenetre);

    static constexpr int hauteur = 46;

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void mousePressEvent(QMouseEvent* evenement) override;
    void mouseReleaseEvent(QMouseEvent* evenement) override;
    void mouseDoubleClickEvent(QMouseEvent* evenement) override;
    void mouseMoveEvent(QMouseEvent* evenement) override;
    void leaveEvent(QEvent* evenement) override;
    void changeEvent(QEvent* evenement) override;
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    [[nodiscard]] QRect bouton_fermer() const;

    QWidget& fenetre_;
    bool survol_fermer_ = false;
    bool appui_fermer_ = false;
};

// Lets the window's edges resize a window without a system frame: the pointer over a border
// shows the resize cursor, a press there hands the resize to the compositor.
void bords_redimensionnables(QWidget& fenetre);

} // namespace plateforme
