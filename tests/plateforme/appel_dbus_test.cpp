// A call sent without waiting is always answered, once, and leaves nothing behind: on the private
// bus, and on a connection that never connected (a session without a system bus), where Qt
// itself never ends the call.
#include "bus/appel_dbus.h"
#include "bus_de_test.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The bus daemon answers this call itself, so no other service has to be running.
QDBusMessage identifiant_du_bus() {
    return QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
}

TEST(AppelDbus, LaReponseVientToujoursEtRienNeReste) {
    // Nothing listens at this path, so the connection object exists but is not connected.
    const auto absente = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/telephone-essais/bus"), QStringLiteral("absente"));
    ASSERT_FALSE(absente.isConnected());
    // Both cases expect exactly one message; what differs is its type. A normal reply has an empty
    // error name, hence the empty `erreur` of the first case.
    const struct {
        const char* nom;
        QDBusConnection connexion;
        QDBusMessage::MessageType attendu;
        QString erreur;
    } cas[] = {
        {"le bus privé",
         essais::connexion(QStringLiteral("appel")),
         QDBusMessage::ReplyMessage,
         {}},
        {"aucun bus", absente, QDBusMessage::ErrorMessage,
         QDBusError::errorString(QDBusError::Disconnected)},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // A fresh context for each case, so that the children looked for at the end can come from
        // this call alone.
        QObject contexte;
        std::vector<QDBusMessage> reponses;
        plateforme::appeler_sans_attendre(c.connexion, identifiant_du_bus(), 5000, &contexte,
                                          [&](const QDBusMessage& r) { reponses.push_back(r); });
        ASSERT_TRUE(essais::attendre_que([&] { return !reponses.empty(); }));
        essais::attendre_que([] { return false; }, 100); // a second answer would come meanwhile
        // An object given to `deleteLater` lives until this event is handled; without this line a
        // watcher already due for deletion could still be found below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(reponses.size(), 1U);
        EXPECT_EQ(reponses[0].type(), c.attendu);
        EXPECT_EQ(reponses[0].errorName(), c.erreur);
        EXPECT_TRUE(contexte.findChildren<QDBusPendingCallWatcher*>().isEmpty());
    }
    // Qt keeps connections by name, and the next test uses the same two names.
    QDBusConnection::disconnectFromBus(QStringLiteral("appel"));
    QDBusConnection::disconnectFromBus(QStringLiteral("absente"));
}

TEST(AppelDbus, RienPourUnDestinataireDisparu) {
    const auto absente = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/telephone-essais/bus"), QStringLiteral("absente"));
    for (const auto& connexion : {essais::connexion(QStringLiteral("appel")), absente}) {
        int reponses = 0;
        {
            // The context dies at the closing brace, before the test has run the event loop. The
            // counter is declared outside, so a late answer would be counted instead of writing to
            // a dead variable.
            QObject contexte;
            plateforme::appeler_sans_attendre(connexion, identifiant_du_bus(), 5000, &contexte,
                                              [&](const QDBusMessage&) { ++reponses; });
        }
        // The condition is constantly false, so the full 200 ms pass and an unwanted answer has
        // time to arrive.
        essais::attendre_que([] { return false; }, 200);
        EXPECT_EQ(reponses, 0) << (connexion.isConnected() ? "le bus privé" : "aucun bus");
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("appel"));
    QDBusConnection::disconnectFromBus(QStringLiteral("absente"));
}

} // namespace
