#include "hote_sni.h"

#include "bus/appel_dbus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace plateforme {
namespace {

const QString nom_guetteur = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString chemin_guetteur = QStringLiteral("/StatusNotifierWatcher");

} // namespace

HoteSni::HoteSni(QDBusConnection connexion, std::function<void(bool)> changement, QObject* parent)
    : QObject(parent), connexion_(std::move(connexion)), changement_(std::move(changement)) {
    guetteur_ = new QDBusServiceWatcher(nom_guetteur, connexion_,
                                        QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(guetteur_, &QDBusServiceWatcher::serviceRegistered, this, &HoteSni::lire);
    connect(guetteur_, &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { signaler(false); });
    // A host that comes or goes while the watcher stays: the property says whether any is left.
    for (const auto* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
        connexion_.connect(nom_guetteur, chemin_guetteur, nom_guetteur, QString::fromLatin1(signal),
                           this, SLOT(lire()));
    }
}

void HoteSni::lire() {
    if (!connexion_.interface()->isServiceRegistered(nom_guetteur)) {
        signaler(false);
        return;
    }
    auto appel = QDBusMessage::createMethodCall(nom_guetteur, chemin_guetteur,
                                                QStringLiteral("org.freedesktop.DBus.Properties"),
                                                QStringLiteral("Get"));
    appel << nom_guetteur << QStringLiteral("IsStatusNotifierHostRegistered");
    // Not waited for: a watcher that does not answer must not freeze the program.
    appeler_sans_attendre(connexion_, appel, -1, this, [this](const QDBusMessage& fin) {
        const QDBusPendingReply<QDBusVariant> reponse = fin;
        // A watcher without the property is an older one, which comes with its host.
        signaler(reponse.isError() || reponse.value().variant().toBool());
    });
}

void HoteSni::signaler(bool present) {
    if (dernier_ == present) {
        return;
    }
    dernier_ = present;
    if (changement_) {
        changement_(present);
    }
}

} // namespace plateforme
