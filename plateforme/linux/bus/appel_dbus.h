// A method call sent without waiting, whose answer always comes: Qt never ends a call sent on a
// connection that is not connected (no system bus in a container or a sandbox, a session bus
// that went away). Its watcher would wait for ever, with what it holds, and the caller would
// never hear of it; such a call is answered with its error instead.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <functional>

namespace plateforme {

// `reponse` gets the reply or the error, once, from the event loop of `contexte`'s thread; not
// at all if `contexte` is destroyed first. `delai_ms`: -1 for the bus's default.
void appeler_sans_attendre(const QDBusConnection& connexion, const QDBusMessage& message,
                           int delai_ms, QObject* contexte,
                           std::function<void(const QDBusMessage&)> reponse);

} // namespace plateforme
