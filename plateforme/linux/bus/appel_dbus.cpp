/*
 * Sends a D-Bus call and brings its outcome, reply or error, to one callback by two paths: a
 * watcher when the connection is up, a queued call with the error when it is down.
 */
#include "appel_dbus.h"

#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QMetaObject>

namespace plateforme {

void appeler_sans_attendre(const QDBusConnection& connexion, const QDBusMessage& message,
                           int delai_ms, QObject* contexte,
                           std::function<void(const QDBusMessage&)> reponse) {
    const auto appel = connexion.asyncCall(message, delai_ms);
    if (!connexion.isConnected()) {
        // Queued, so that `reponse` does not run inside the caller's own call.
        QMetaObject::invokeMethod(
            contexte,
            [erreur = QDBusMessage::createError(appel.error()), reponse = std::move(reponse)] {
                reponse(erreur);
            },
            Qt::QueuedConnection);
        return;
    }
    auto* attente = new QDBusPendingCallWatcher(appel, contexte);
    QObject::connect(attente, &QDBusPendingCallWatcher::finished, contexte,
                     [reponse = std::move(reponse)](QDBusPendingCallWatcher* fini) {
                         // Deferred, because the watcher is still emitting this signal.
                         fini->deleteLater();
                         reponse(fini->reply());
                     });
}

} // namespace plateforme
