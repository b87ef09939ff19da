// The tray icon itself, as an org.kde.StatusNotifierItem (interface in
// dbus/org.kde.StatusNotifierItem.xml): image, tooltip, and the clicks of the panel.
#pragma once

#include "coque/facilites/zone_notification.h"
#include "jeton_panneau.h"
#include "types_sni.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <functional>

namespace plateforme {

// RGBA pixels (not premultiplied) as SNI images: ARGB32 in network byte order. An image whose
// size does not match its pixels is left out.
[[nodiscard]] QList<PixmapSni> images_sni(const std::vector<coque::ImageIcone>& images);

// The tooltip: its first line as the title, the other lines as the text.
[[nodiscard]] InfobulleSni infobulle_sni(const std::string& infobulle);

class AdaptateurSni final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ categorie)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ titre)
    Q_PROPERTY(QString Status READ statut)
    Q_PROPERTY(QString IconName READ nom_vide)
    Q_PROPERTY(QList<plateforme::PixmapSni> IconPixmap READ images)
    Q_PROPERTY(QString OverlayIconName READ nom_vide)
    Q_PROPERTY(QList<plateforme::PixmapSni> OverlayIconPixmap READ aucune_image)
    Q_PROPERTY(QString AttentionIconName READ nom_vide)
    Q_PROPERTY(QList<plateforme::PixmapSni> AttentionIconPixmap READ aucune_image)
    Q_PROPERTY(QString AttentionMovieName READ nom_vide)
    Q_PROPERTY(plateforme::InfobulleSni ToolTip READ infobulle)
    Q_PROPERTY(bool ItemIsMenu READ est_menu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    // `jeton` outlives the adaptor; the menu's adaptor shares it.
    AdaptateurSni(QObject* porteur, QDBusObjectPath menu, JetonPanneau& jeton);

    // Takes the image and the tooltip of `apparence`; announces what changed when `annoncer`.
    void definir(const coque::ApparenceIcone& apparence, bool annoncer);
    // Left click (Activate), run from the event loop after the call is answered.
    void sur_clic(std::function<void()> f) { clic_ = std::move(f); }

    [[nodiscard]] QString categorie() const;
    [[nodiscard]] QString id() const;
    [[nodiscard]] QString titre() const;
    [[nodiscard]] QString statut() const;
    [[nodiscard]] QString nom_vide() const { return {}; }
    [[nodiscard]] QList<PixmapSni> images() const { return images_; }
    [[nodiscard]] QList<PixmapSni> aucune_image() const { return {}; }
    [[nodiscard]] InfobulleSni infobulle() const { return infobulle_; }
    [[nodiscard]] bool est_menu() const { return false; }
    [[nodiscard]] QDBusObjectPath menu() const { return menu_; }

public slots:
    void ContextMenu(int x, int y);
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void Scroll(int delta, const QString& orientation);
    void ProvideXdgActivationToken(const QString& token);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    QDBusObjectPath menu_;
    QList<PixmapSni> images_;
    InfobulleSni infobulle_;
    std::function<void()> clic_;
    JetonPanneau& jeton_; // from the panel, for the action that follows
};

} // namespace plateforme
