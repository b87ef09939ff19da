// Notifications against a notification server played by the test on the private bus.
#include "bus/notifications_dbus.h"
#include "bus_de_test.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The fields follow the order of the arguments of Notify, because the server fills the struct by
// position.
struct NotifyRecu {
    QString application;
    uint remplace = 0;
    QString icone, resume, corps;
    QStringList actions;
    QVariantMap indices;
    int expiration = 0;
};

// Records what the client sends. The slots run in the server's thread while the test reads from
// its own, so both lists are touched only under the lock.
class ServeurNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    ServeurNotifications(QStringList capacites, QString nom)
        : capacites_(std::move(capacites)), nom_(std::move(nom)) {}
    // Returns a copy made under the lock, so the test can examine it while the server goes on
    // adding to the original.
    [[nodiscard]] std::vector<NotifyRecu> notifications() const {
        const std::scoped_lock verrou(verrou_);
        return notifications_;
    }
    [[nodiscard]] std::vector<uint> fermetures() const {
        const std::scoped_lock verrou(verrou_);
        return fermetures_;
    }

public slots:
    Q_SCRIPTABLE uint Notify(const QString& application, uint remplace, const QString& icone,
                             const QString& resume, const QString& corps,
                             const QStringList& actions, const QVariantMap& indices,
                             int expiration) {
        const std::scoped_lock verrou(verrou_);
        notifications_.push_back(
            {application, remplace, icone, resume, corps, actions, indices, expiration});
        // The size is taken after the insertion, so the ids run 41, 42, 43 and so on. A
        // replacement also counts as one more notification and gets a new id. Several tests rely
        // on this numbering.
        return 40 + static_cast<uint>(notifications_.size());
    }
    Q_SCRIPTABLE void CloseNotification(uint id) {
        const std::scoped_lock verrou(verrou_);
        fermetures_.push_back(id);
    }
    Q_SCRIPTABLE QStringList GetCapabilities() { return capacites_; }
    // Qt sends the reference parameters as further values of the reply, after the returned name.
    Q_SCRIPTABLE QString GetServerInformation(QString& vendeur, QString& version,
                                              QString& version_spec) {
        vendeur = QStringLiteral("Essais");
        version = QStringLiteral("1.0");
        version_spec = QStringLiteral("1.2");
        return nom_;
    }

private:
    QStringList capacites_;
    QString nom_;
    // Mutable so that the const getters can lock it.
    mutable std::mutex verrou_;
    std::vector<NotifyRecu> notifications_;
    std::vector<uint> fermetures_;
};

// The same text serves as service name and as interface name in the calls below.
const QString nom_serveur = QStringLiteral("org.freedesktop.Notifications");
const QString chemin_serveur = QStringLiteral("/org/freedesktop/Notifications");

// The server on a connection of its own, answering from its own thread.
class Serveur {
public:
    explicit Serveur(QStringList capacites = {QStringLiteral("actions"),
                                              QStringLiteral("body-markup")},
                     QString nom = QStringLiteral("Serveur d'essai"))
        : connexion_(essais::connexion(QStringLiteral("serveur-notifications"))),
          objet_(new ServeurNotifications(std::move(capacites), std::move(nom))) {
        // Signals are sent by hand (emettre), so only the slots are exported.
        connexion_.registerObject(chemin_serveur, objet_, QDBusConnection::ExportScriptableSlots);
        // The server needs a thread of its own: living in the test's thread, it could not answer
        // while that thread is blocked in a call.
        fil_.accueillir(objet_);
        EXPECT_TRUE(connexion_.registerService(nom_serveur));
        // The client's connection learns the new owner from a NameOwnerChanged signal of its
        // own, later than the bus itself: until then it drops the server's signals. A probe
        // signal, matched by service name on that same connection, shows when it knows.
        essais::Ecouteur sonde;
        EXPECT_TRUE(QDBusConnection::sessionBus().connect(nom_serveur, chemin_serveur, nom_serveur,
                                                          QStringLiteral("Sonde"), &sonde,
                                                          SLOT(recevoir(QDBusMessage))));
        // The probe is sent again on every round, because those sent before the client knows the
        // owner are lost. Each round waits up to 20 ms for one to arrive.
        EXPECT_TRUE(essais::attendre_que([&] {
            emettre(QStringLiteral("Sonde"), {});
            return essais::attendre_que([&] { return !sonde.recus().empty(); }, 20);
        }));
        QDBusConnection::sessionBus().disconnect(nom_serveur, chemin_serveur, nom_serveur,
                                                 QStringLiteral("Sonde"), &sonde,
                                                 SLOT(recevoir(QDBusMessage)));
    }
    Serveur(const Serveur&) = delete;
    Serveur& operator=(const Serveur&) = delete;
    // The name goes first, so that new calls no longer find the server, then the object and the
    // connection. The object lives in the other thread, hence deleteLater instead of a direct
    // delete.
    ~Serveur() {
        connexion_.unregisterService(nom_serveur);
        connexion_.unregisterObject(chemin_serveur);
        QDBusConnection::disconnectFromBus(connexion_.name());
        objet_->deleteLater();
    }
    [[nodiscard]] const ServeurNotifications& objet() const { return *objet_; }
    // Sends any signal with any arguments, which lets a test play clicks on ids the client never
    // received. The argument types matter, so ids are passed as unsigned integers.
    void emettre(const QString& signal, const QList<QVariant>& arguments) {
        auto message = QDBusMessage::createSignal(chemin_serveur, nom_serveur, signal);
        message.setArguments(arguments);
        connexion_.send(message);
    }

private:
    // Declared first and therefore destroyed last, after the destructor body has asked for the
    // object's deletion.
    essais::FilServeur fil_;
    QDBusConnection connexion_;
    ServeurNotifications* objet_;
};

// What the client reported back: the actions on call notifications with their ids, and a plain
// count for simple ones, whose callback carries no id.
struct Activations {
    std::vector<std::pair<coque::IdNotification, std::string>> appels;
    int simples = 0;
    bool hors_fil_ui = false;
};

class NotificationsDbusTest : public ::testing::Test {
protected:
    void SetUp() override {
        notifications_.sur_activation_appel([this](coque::IdNotification id, std::string action) {
            // Accumulated with "or", so one callback outside the application's thread is enough to
            // leave the flag set.
            activations_.hors_fil_ui |=
                QThread::currentThread() != QCoreApplication::instance()->thread();
            activations_.appels.emplace_back(id, std::move(action));
        });
        notifications_.sur_activation_simple([this] { ++activations_.simples; });
    }

    // Built before any test creates its server, so the client has to cope with a server that
    // appears later.
    plateforme::NotificationsDbus notifications_;
    Activations activations_;
};

TEST_F(NotificationsDbusTest, NotificationSimpleEnvoyeeAuServeur) {
    Serveur serveur;
    ASSERT_TRUE(notifications_.afficher("Essai & <vérification> \"ok\" '", "Corps <b>\nligne 2"));
    const auto recues = serveur.objet().notifications();
    ASSERT_EQ(recues.size(), 1u);
    const auto& n = recues[0];
    EXPECT_EQ(n.application, QStringLiteral("Téléphone"));
    EXPECT_EQ(n.remplace, 0u);
    // The summary is plain text; the body is escaped for a server that takes markup.
    EXPECT_EQ(n.resume, QStringLiteral("Essai & <vérification> \"ok\" '"));
    EXPECT_EQ(n.corps, QStringLiteral("Corps &lt;b&gt;\nligne 2"));
    // The list alternates keys and labels. "default" is the click on the notification itself, and
    // its label is empty.
    EXPECT_EQ(n.actions, (QStringList{QStringLiteral("default"), QString()}));
    ASSERT_TRUE(n.indices.contains(QStringLiteral("urgency")));
    // The specification wants urgency as a single byte. The type is checked apart from the value,
    // because an int holding 1 would convert to the same number.
    EXPECT_EQ(n.indices.value(QStringLiteral("urgency")).metaType(), QMetaType::fromType<uchar>());
    EXPECT_EQ(n.indices.value(QStringLiteral("urgency")).value<uchar>(), 1);
    // Minus one leaves the duration to the server.
    EXPECT_EQ(n.expiration, -1);
    // Tied to the installed application; no call category on a plain notification.
    EXPECT_EQ(n.icone, QStringLiteral("fr.telephone.bureau"));
    EXPECT_EQ(n.indices.value(QStringLiteral("desktop-entry")),
              QVariant(QStringLiteral("fr.telephone.bureau")));
    EXPECT_FALSE(n.indices.contains(QStringLiteral("category")));
    // The exact count catches any further hint slipped into a plain notification.
    EXPECT_EQ(n.indices.size(), 2);
}

TEST_F(NotificationsDbusTest, EntitesTapeesArriventTellesQuelles) {
    // Text that looks like markup or entities is the caller's text, shown as typed.
    Serveur serveur;
    // The body's "&amp;" must leave as "&amp;amp;", so that a server reading markup shows the five
    // characters that were typed. The summary is not markup and goes out untouched.
    ASSERT_TRUE(notifications_.afficher("&lt; &amp; & &unknown; &amp", "&amp; <i>"));
    const auto n = serveur.objet().notifications().at(0);
    EXPECT_EQ(n.resume, QStringLiteral("&lt; &amp; & &unknown; &amp"));
    EXPECT_EQ(n.corps, QStringLiteral("&amp;amp; &lt;i&gt;"));
}

TEST_F(NotificationsDbusTest, CorpsEnTexteBrutPourUnServeurSansBalisage) {
    // This server does not announce "body-markup", so escaped text would appear on screen with its
    // entities.
    Serveur serveur({QStringLiteral("actions")});
    ASSERT_TRUE(notifications_.afficher("T", "A & B <3"));
    EXPECT_EQ(serveur.objet().notifications().at(0).corps, QStringLiteral("A & B <3"));
}

TEST_F(NotificationsDbusTest, BalisageRedemandeAuServeurSuivant) {
    {
        // The scope ends this server's life, so the same client then meets one with other
        // capabilities. An answer remembered from the first must not be used for the second.
        Serveur balise;
        ASSERT_TRUE(notifications_.afficher("T", "<"));
        EXPECT_EQ(balise.objet().notifications().at(0).corps, QStringLiteral("&lt;"));
    }
    // The name must be free on the bus before the next server asks for it.
    ASSERT_TRUE(essais::attendre_que([] {
        return !QDBusConnection::sessionBus().interface()->isServiceRegistered(nom_serveur);
    }));
    essais::attendre_que([] { return false; }, 200); // the owner change reaches the client
    // No capabilities at all: the same "<" that was escaped above must now arrive as it is.
    Serveur brut(QStringList{});
    ASSERT_TRUE(notifications_.afficher("T", "<"));
    EXPECT_EQ(brut.objet().notifications().at(0).corps, QStringLiteral("<"));
}

TEST_F(NotificationsDbusTest, NotificationAppelEtSesActions) {
    Serveur serveur;
    // The fields are the title, the body, the label for answering and the label for refusing.
    const auto id = notifications_.afficher_appel(
        {"Appel de Jean & Cie", "06 12 <34>", "R'pondre", "Refuser \"x\""});
    ASSERT_TRUE(id) << id.error();
    const auto recues = serveur.objet().notifications();
    ASSERT_EQ(recues.size(), 1u);
    const auto& n = recues[0];
    // First notification of a fresh server: 40 plus 1.
    EXPECT_EQ(*id, 41u);
    EXPECT_EQ(n.resume, QStringLiteral("Appel de Jean & Cie"));
    EXPECT_EQ(n.corps, QStringLiteral("06 12 &lt;34&gt;"));
    // Three pairs of key and label. The keys are fixed words, while the labels are the caller's
    // text, sent without escaping.
    EXPECT_EQ(n.actions, (QStringList{QStringLiteral("default"), QString(),
                                      QStringLiteral("repondre"), QStringLiteral("R'pondre"),
                                      QStringLiteral("refuser"), QStringLiteral("Refuser \"x\"")}));
    EXPECT_EQ(n.indices.value(QStringLiteral("urgency")).metaType(), QMetaType::fromType<uchar>());
    // Two is the critical level, against 1 for a plain notification.
    EXPECT_EQ(n.indices.value(QStringLiteral("urgency")).value<uchar>(), 2);
    EXPECT_EQ(n.indices.value(QStringLiteral("suppress-sound")), QVariant(true));
    EXPECT_EQ(n.indices.value(QStringLiteral("category")),
              QVariant(QStringLiteral("call.incoming")));
    EXPECT_EQ(n.icone, QStringLiteral("fr.telephone.bureau"));
    EXPECT_EQ(n.indices.value(QStringLiteral("desktop-entry")),
              QVariant(QStringLiteral("fr.telephone.bureau")));
    // Zero means that the notification does not expire by itself, as a call must stay visible
    // while it rings.
    EXPECT_EQ(n.expiration, 0);

    // Broadcast actions: ours are mapped, another program's are ignored.
    serveur.emettre(QStringLiteral("ActionInvoked"), {uint{999}, QStringLiteral("repondre")});
    serveur.emettre(QStringLiteral("ActionInvoked"), {*id, QStringLiteral("repondre")});
    // The click on the notification itself reaches the program under the name "ouvrir"; the other
    // keys are passed on unchanged, including their capitals.
    serveur.emettre(QStringLiteral("ActionInvoked"), {*id, QStringLiteral("default")});
    serveur.emettre(QStringLiteral("ActionInvoked"), {*id, QStringLiteral("Refuser")});
    ASSERT_TRUE(essais::attendre_que([&] { return activations_.appels.size() >= 3; }));
    // Four signals were sent and three activations are expected. The extra wait gives an unwanted
    // fourth the time to appear before the exact comparison.
    essais::attendre_que([] { return false; }, 100);
    using Activation = std::pair<coque::IdNotification, std::string>;
    EXPECT_EQ(activations_.appels,
              (std::vector<Activation>{{*id, "repondre"}, {*id, "ouvrir"}, {*id, "Refuser"}}));
    EXPECT_FALSE(activations_.hors_fil_ui);
    EXPECT_EQ(activations_.simples, 0);
}

TEST_F(NotificationsDbusTest, MasquerFermeLaNotification) {
    Serveur serveur;
    const auto id = notifications_.afficher_appel({"a", "b", "c", "d"});
    ASSERT_TRUE(id);
    notifications_.masquer(*id);
    // The close request reaches the server's thread in its own time, so the test waits for it
    // instead of reading at once.
    ASSERT_TRUE(essais::attendre_que([&] { return !serveur.objet().fermetures().empty(); }));
    EXPECT_EQ(serveur.objet().fermetures(), std::vector<uint>{*id});
    EXPECT_EQ(serveur.objet().notifications().size(), 1u); // closed, not replaced
}

TEST_F(NotificationsDbusTest, ChezNotificationDaemonMasquerRemplaceDAbordLaNotification) {
    // That server leaves a closed pop-up on screen; one that replaces it and expires at once
    // is taken away. A notification it closed itself on a click is not replaced (a new, empty
    // one would show).
    Serveur serveur({QStringLiteral("actions")}, QStringLiteral("Notification Daemon"));
    const auto appel = notifications_.afficher_appel({"a", "b", "c", "d"});
    // The two calls have ids 41 and 42; only the second will be clicked.
    const auto clique = notifications_.afficher_appel({"a", "b", "c", "d"});
    ASSERT_TRUE(appel && clique);
    notifications_.masquer(*appel);
    serveur.emettre(QStringLiteral("ActionInvoked"), {*clique, QStringLiteral("repondre")});
    // The client must have handled the click before masquer() is called, or it could not know that
    // this notification is already gone from the screen.
    ASSERT_TRUE(essais::attendre_que([&] { return activations_.appels.size() == 1; }));
    notifications_.masquer(*clique);
    // Both notifications are closed, the clicked one too. The replacement is told apart by the
    // number of Notify calls.
    ASSERT_TRUE(essais::attendre_que([&] { return serveur.objet().fermetures().size() == 2; }));
    EXPECT_EQ(serveur.objet().fermetures(), (std::vector<uint>{*appel, *clique}));
    const auto recues = serveur.objet().notifications();
    // Two calls and one replacement. A fourth would mean that the clicked notification had been
    // replaced as well.
    ASSERT_EQ(recues.size(), 3u);
    const auto& remplacement = recues[2];
    // The replacement names id 41, the one hidden without a click, and carries no text or actions.
    EXPECT_EQ(remplacement.remplace, *appel);
    EXPECT_EQ(remplacement.application, QStringLiteral("Téléphone"));
    EXPECT_EQ(remplacement.icone, QStringLiteral("fr.telephone.bureau"));
    EXPECT_TRUE(remplacement.resume.isEmpty() && remplacement.corps.isEmpty());
    EXPECT_TRUE(remplacement.actions.isEmpty());
    // One millisecond, so that it goes away at once; 0 would keep it and -1 would leave the choice
    // to the server.
    EXPECT_EQ(remplacement.expiration, 1);
}

TEST_F(NotificationsDbusTest, NotificationFermeeOubliee) {
    Serveur serveur;
    const auto appel = notifications_.afficher_appel({"a", "b", "c", "d"});
    ASSERT_TRUE(notifications_.afficher("t", "c"));
    ASSERT_TRUE(notifications_.afficher("temoin", "c"));
    ASSERT_TRUE(appel);
    // The server numbers in sequence and nobody else uses it, so with 41 for the call these are 42
    // and 43.
    const uint simple = *appel + 1;
    const uint temoin = *appel + 2;
    // Shows first that a click on the open notification is counted, so that its silence after
    // closing means something.
    serveur.emettre(QStringLiteral("ActionInvoked"), {simple, QStringLiteral("default")});
    ASSERT_TRUE(essais::attendre_que([&] { return activations_.simples == 1; }));

    // Ids are reused by servers: once closed, the id is no longer ours.
    serveur.emettre(QStringLiteral("NotificationClosed"), {*appel, uint{2}});
    // The second argument is the reason for closing; 2 stands for a dismissal by the user.
    serveur.emettre(QStringLiteral("NotificationClosed"), {simple, uint{2}});
    serveur.emettre(QStringLiteral("ActionInvoked"), {*appel, QStringLiteral("repondre")});
    serveur.emettre(QStringLiteral("ActionInvoked"), {simple, QStringLiteral("default")});
    // Signals of one sender arrive in order: once the still-open notification's click is seen,
    // the four before it have been handled.
    serveur.emettre(QStringLiteral("ActionInvoked"), {temoin, QStringLiteral("default")});
    // One click from before the closing and one on the witness make 2. A click still accepted on
    // the closed notification would make 3.
    ASSERT_TRUE(essais::attendre_que([&] { return activations_.simples >= 2; }));
    EXPECT_TRUE(activations_.appels.empty());
    EXPECT_EQ(activations_.simples, 2);
}

TEST_F(NotificationsDbusTest, SansServeurLErreurDuBusEstRendue) {
    // Nothing owns the name on the private bus. The failure must come back as an error naming the
    // missing service, so that the caller can tell what is lacking.
    const auto simple = notifications_.afficher("t", "c");
    ASSERT_FALSE(simple);
    EXPECT_NE(simple.error().find("org.freedesktop.Notifications"), std::string::npos)
        << simple.error();
    // The call notification takes the same way out: an error with a message, and no id.
    const auto appel = notifications_.afficher_appel({"a", "b", "c", "d"});
    ASSERT_FALSE(appel);
    EXPECT_FALSE(appel.error().empty());
}

} // namespace

#include "notifications_dbus_test.moc"
