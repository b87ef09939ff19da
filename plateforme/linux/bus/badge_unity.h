// The missed-call count on the application's launcher: Unity's LauncherEntry signal, which
// Ubuntu's dock, dash-to-dock, KDE's task manager and Plank read for the desktop entry it names.
#pragma once

#include "coque/facilites/badge_lanceur.h"

#include <QDBusConnection>

namespace plateforme {

class BadgeUnity final : public coque::BadgeLanceur {
public:
    BadgeUnity();
    // From any thread: a signal sent on the session bus, no answer awaited.
    void publier(std::uint32_t compte, bool visible) override;

    // "application://<identifier>.desktop", the entry the docks match.
    [[nodiscard]] static QString adresse_application();

private:
    QDBusConnection connexion_;
};

} // namespace plateforme
