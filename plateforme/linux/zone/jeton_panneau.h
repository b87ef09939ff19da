// The activation token a panel gives before the user's action on the tray icon: KDE's panel
// sends ProvideXdgActivationToken before a click on the icon and when the icon's menu opens,
// then the click (Activate) or the menu's event. The next of those actions spends it. A menu
// opened and closed without a choice sends no event: its token is dropped once `validite` has
// passed, so that a later, unrelated Activate does not spend it. Used on the UI thread only.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <chrono>

namespace plateforme {

class JetonPanneau {
public:
    explicit JetonPanneau(std::chrono::milliseconds validite) : validite_(validite) {}

    void recevoir(const QString& jeton);
    // The token for the action being handled, empty when none is fresh; spends it.
    [[nodiscard]] QString prendre();

private:
    std::chrono::milliseconds validite_;
    QString jeton_;
    QElapsedTimer age_;
};

} // namespace plateforme
