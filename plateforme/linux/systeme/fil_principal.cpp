/*
 * Queues a task on the application object's thread, dropping it when no application exists or its
 * guard has gone.
 */
#include "fil_principal.h"

#include <QCoreApplication>
#include <QPointer>

namespace plateforme {

void sur_fil_principal(std::function<void()> tache, const QObject* garde) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        return;
    }
    QMetaObject::invokeMethod(
        application,
        [tache = std::move(tache), garde = QPointer<const QObject>(garde), garde_donnee = !!garde] {
            // The QPointer is null both without a guard and after its destruction; garde_donnee
            // tells the two apart.
            if (garde_donnee && !garde) {
                return;
            }
            tache();
        },
        Qt::QueuedConnection);
}

} // namespace plateforme
