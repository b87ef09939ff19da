// Sleep inhibitors against a screen saver and a portal played by the test on the private bus,
// which answer only when the test says: a release that comes before the answer must still give
// back what the answer brings, or the session would stay inhibited after the call.
#include "bus/inhibition_ecran.h"
#include "bus/inhibition_portail.h"
#include "bus_de_test.h"

#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <gtest/gtest.h>

namespace {

// Holds every call until repondre(); records every call, answered or not.
class ServiceRetenu : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // The first list keeps every call in order of arrival, the second only those still owed an
    // answer.
    std::vector<QDBusMessage> appels, en_attente;
    void repondre(const QVariant& valeur) {
        // The waiting list is emptied before anything is sent, so each call is answered once. With
        // nothing waiting the loop does not run, and the connection, set by the first held call,
        // is not touched.
        for (const auto& appel : std::exchange(en_attente, {})) {
            connexion_->send(appel.createReply(valeur));
        }
    }

public slots:
    // The return type gives the exported method its D-Bus signature; the value itself is not sent,
    // since the reply is delayed.
    Q_SCRIPTABLE uint Inhibit(const QString&, const QString&) { return retenir(); }
    Q_SCRIPTABLE void UnInhibit(uint) { appels.push_back(message()); }

protected:
    uint retenir() {
        appels.push_back(message());
        en_attente.push_back(message());
        connexion_ = connection(); // only valid during the call
        // Without this, Qt would answer with the returned 0 as soon as the slot ends, and the test
        // could no longer choose when the answer comes.
        setDelayedReply(true);
        return 0;
    }

private:
    // Optional because there is no connection to keep until a first call arrives, and
    // QDBusConnection has no default constructor.
    std::optional<QDBusConnection> connexion_;
};

class PortailRetenu final : public ServiceRetenu {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public slots:
    // Holds the call like the screen saver does, under the portal's own interface and signature.
    // The empty path returned here stays unsent; the real one comes from repondre().
    Q_SCRIPTABLE QDBusObjectPath Inhibit(const QString&, uint, const QVariantMap&) {
        retenir();
        return {};
    }
};

// Stands for the request object whose path the portal answers with. The inhibition lasts until
// Close is called on it, so the count shows whether it was given back.
class RequetePortail final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    int fermetures = 0;
public slots:
    Q_SCRIPTABLE void Close() { ++fermetures; }
};

// A service on a connection of its own, in this thread: the code under test never waits.
struct Service {
    QDBusConnection connexion;
    QString nom;
    Service(const QString& nom_service, const QString& chemin, QObject* objet)
        : connexion(essais::connexion(nom_service)), nom(nom_service) {
        // The object is exported before the name is claimed, so a client that sees the name finds
        // the object behind it. The object is not owned and must outlive the service.
        connexion.registerObject(chemin, objet, QDBusConnection::ExportScriptableSlots);
        EXPECT_TRUE(connexion.registerService(nom_service));
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    ~Service() {
        // The name has to be free again before the next pass of a test's loop claims it.
        connexion.unregisterService(nom);
        QDBusConnection::disconnectFromBus(connexion.name());
    }
};

int membres(const std::vector<QDBusMessage>& appels, const QString& membre) {
    return static_cast<int>(
        std::ranges::count_if(appels, [&](const QDBusMessage& m) { return m.member() == membre; }));
}

TEST(Inhibition, LEcranRendLeCookieMemeArriveApresLaLiberation) {
    // Both orders are run: release while the answer is still held back, and release after it has
    // arrived.
    for (const bool liberee_avant_la_reponse : {false, true}) {
        SCOPED_TRACE(liberee_avant_la_reponse ? "libérée avant la réponse" : "après la réponse");
        ServiceRetenu economiseur;
        Service service(QStringLiteral("org.freedesktop.ScreenSaver"),
                        QStringLiteral("/org/freedesktop/ScreenSaver"), &economiseur);
        plateforme::InhibitionEcran inhibition;
        inhibition.prendre(QStringLiteral("Téléphone"), QStringLiteral("Appel en cours"));
        // Waits until the service holds the call, so that a release made next really falls between
        // the request and its answer.
        ASSERT_TRUE(essais::attendre_que([&] { return !economiseur.en_attente.empty(); }));
        EXPECT_EQ(economiseur.appels.front().arguments(),
                  (QList<QVariant>{QStringLiteral("Téléphone"), QStringLiteral("Appel en cours")}));
        if (liberee_avant_la_reponse) {
            // No cookie is known at this point, so UnInhibit can only follow once the 7 arrives.
            inhibition.rendre();
        }
        economiseur.repondre(7U);
        if (!liberee_avant_la_reponse) {
            // A fixed wait, since the condition is never true. It also leaves time for an
            // UnInhibit sent too early to show up in the count below.
            essais::attendre_que([] { return false; }, 200); // the answer arrives
            EXPECT_EQ(membres(economiseur.appels, QStringLiteral("UnInhibit")), 0);
            inhibition.rendre();
        }
        ASSERT_TRUE(essais::attendre_que(
            [&] { return membres(economiseur.appels, QStringLiteral("UnInhibit")) == 1; }));
        // The cookie given back must be the very one received, still as an unsigned integer.
        EXPECT_EQ(economiseur.appels.back().arguments(), QList<QVariant>{7U});
        inhibition.rendre(); // nothing more to give back
        essais::attendre_que([] { return false; }, 200);
        EXPECT_EQ(membres(economiseur.appels, QStringLiteral("UnInhibit")), 1);
    }
}

TEST(Inhibition, LePortailFermeLaRequeteMemeArriveeApresLaLiberation) {
    const QString chemin_requete = QStringLiteral("/org/freedesktop/portal/desktop/request/1/t");
    for (const bool liberee_avant_la_reponse : {false, true}) {
        SCOPED_TRACE(liberee_avant_la_reponse ? "libérée avant la réponse" : "après la réponse");
        PortailRetenu portail;
        RequetePortail requete;
        Service service(QStringLiteral("org.freedesktop.portal.Desktop"),
                        QStringLiteral("/org/freedesktop/portal/desktop"), &portail);
        // The request object sits on the same connection as the portal, as the client will call
        // Close on the portal's service name.
        service.connexion.registerObject(chemin_requete, &requete,
                                         QDBusConnection::ExportScriptableSlots);
        plateforme::InhibitionPortail inhibition;
        // Stays empty until the callback runs, which tells "no answer yet" apart from a refusal.
        std::optional<bool> tenue;
        inhibition.prendre(QStringLiteral("Appel en cours"), [&](bool t) { tenue = t; });
        ASSERT_TRUE(essais::attendre_que([&] { return !portail.en_attente.empty(); }));
        const auto arguments = portail.appels.front().arguments();
        // Fatal, because the arguments are indexed just below.
        ASSERT_EQ(arguments.size(), 3);
        EXPECT_EQ(arguments[1].toUInt(), 12U); // idle 8 | suspend 4
        // A map inside a D-Bus message arrives still packed in a QDBusArgument, so it needs
        // qdbus_cast rather than a plain variant conversion.
        const auto options = qdbus_cast<QVariantMap>(arguments[2]);
        EXPECT_EQ(options.value(QStringLiteral("reason")).toString(),
                  QStringLiteral("Appel en cours"));
        if (liberee_avant_la_reponse) {
            inhibition.rendre();
        }
        portail.repondre(QVariant::fromValue(QDBusObjectPath(chemin_requete)));
        if (!liberee_avant_la_reponse) {
            ASSERT_TRUE(essais::attendre_que([&] { return tenue.has_value(); }));
            EXPECT_TRUE(*tenue);
            // An answer that comes while the inhibition is still wanted must not close the
            // request.
            EXPECT_EQ(requete.fermetures, 0);
            inhibition.rendre();
        }
        ASSERT_TRUE(essais::attendre_que([&] { return requete.fermetures == 1; }));
        // A request given up before its answer tells nobody it was held.
        EXPECT_EQ(tenue.has_value(), !liberee_avant_la_reponse);
    }
}

TEST(Inhibition, SansPortailLaDemandeLeDit) {
    // No service owns the portal's name here, so the call fails. The callback must then run with
    // false instead of leaving the caller without news.
    plateforme::InhibitionPortail inhibition;
    std::optional<bool> tenue;
    inhibition.prendre(QStringLiteral("Appel en cours"), [&](bool t) { tenue = t; });
    ASSERT_TRUE(essais::attendre_que([&] { return tenue.has_value(); }));
    EXPECT_FALSE(*tenue);
}

} // namespace

#include "inhibition_test.moc"
