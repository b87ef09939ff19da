/*
 * Announces a count for the application's launcher entry as a broadcast signal on the session bus,
 * naming the entry by its desktop file address; the result of the send is dropped.
 */
#include "badge_unity.h"

#include "copie_unique_dbus.h"
#include "systeme/conversions.h"
#include "telephone/configuration.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace plateforme {

BadgeUnity::BadgeUnity() : connexion_(QDBusConnection::sessionBus()) {}

QString BadgeUnity::adresse_application() {
    return QStringLiteral("application://") + en_qstring(configuration::identifiant) +
           QStringLiteral(".desktop");
}

void BadgeUnity::publier(std::uint32_t compte, bool visible) {
    // Docks listen to the signal whatever object sends it.
    auto signal = QDBusMessage::createSignal(
        CopieUniqueDbus::chemin_objet() + QStringLiteral("/LauncherEntry"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    // The count is widened to qint64 so that it travels as a D-Bus 64-bit integer: 3 goes out as
    // int64 3, not uint32 3.
    signal << adresse_application()
           << QVariantMap{{QStringLiteral("count"), QVariant::fromValue<qint64>(compte)},
                          {QStringLiteral("count-visible"), visible}};
    (void)connexion_.send(signal);
}

} // namespace plateforme
