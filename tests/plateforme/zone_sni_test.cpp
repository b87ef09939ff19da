// The tray icon against a panel played by the test: a StatusNotifierWatcher that records the
// items registering with it, and a host that reads the item and its menu and clicks them.
#include "bus_de_test.h"
#include "fenetre/jeton_activation.h"
#include "zone/types_sni.h"
#include "zone/zone_sni.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QFile>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace {

// Plays a desktop panel on the session bus and checks what the tray icon serves, announces and
// passes on to its handlers. Panneau puts a recording GuetteurSni behind the watcher name, while
// the ZoneSniTest fixture acts as the reading and clicking host through a second connection. Calls
// travel from hote_ over the bus to the zone, whose handlers write into choix_; the tests then
// compare that record with what was clicked. Handlers and signals arrive after the call that
// caused them, so tests wait for a condition before checking counts. The zone must be created
// before anything is asked of it, and listeners are connected before the change they observe.
class GuetteurSni : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
public:
    // The service is the name the item passed in its call, the sender is the unique bus name the
    // call came from. Keeping both lets a test check that they belong to the same connection.
    struct Inscription {
        QString service, expediteur;
    };
    // Returns a copy made under the lock, so a test can go through it while the panel's thread
    // adds further entries.
    [[nodiscard]] std::vector<Inscription> inscriptions() const {
        const std::scoped_lock verrou(verrou_);
        return inscriptions_;
    }
public slots:
    // Q_SCRIPTABLE is what makes ExportScriptableSlots put this slot on the bus. The sender comes
    // from message(), which QDBusContext fills only while a D-Bus call is being handled, so
    // calling the slot directly would have no sender to read.
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service) {
        const std::scoped_lock verrou(verrou_);
        inscriptions_.push_back({service, message().service()});
    }

private:
    // Guards inscriptions_ between the panel's thread, which appends, and the test's thread, which
    // reads. It is mutable so that the const reader can lock it.
    mutable std::mutex verrou_;
    std::vector<Inscription> inscriptions_;
};

// Same text as the interface name in Q_CLASSINFO above, which needs a literal and so cannot use
// this constant. Change both together.
const QString nom_guetteur = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString interface_sni = QStringLiteral("org.kde.StatusNotifierItem");
const QString interface_menu = QStringLiteral("com.canonical.dbusmenu");
const QString proprietes = QStringLiteral("org.freedesktop.DBus.Properties");

// The panel's watcher, on a connection of its own, answering from its own thread.
class Panneau {
public:
    Panneau() : connexion_(essais::connexion(QStringLiteral("panneau"))), objet_(new GuetteurSni) {
        // The object is exported and handed to its thread before the name is claimed. An item that
        // reacts to the name appearing can call at once, and would get an error if the path did
        // not exist yet.
        connexion_.registerObject(QStringLiteral("/StatusNotifierWatcher"), objet_,
                                  QDBusConnection::ExportScriptableSlots);
        fil_.accueillir(objet_);
        // Also fails when another process, such as a real desktop panel, already owns the
        // watcher's name on this bus.
        EXPECT_TRUE(connexion_.registerService(nom_guetteur));
    }
    // A copy would release the name and schedule the deletion of the same object a second time.
    Panneau(const Panneau&) = delete;
    Panneau& operator=(const Panneau&) = delete;
    ~Panneau() {
        // Giving up the name first is what the item sees as the panel leaving.
        connexion_.unregisterService(nom_guetteur);
        // Qt keeps a named connection until told to drop it, and the restart test builds a second
        // Panneau under the same connection name.
        QDBusConnection::disconnectFromBus(connexion_.name());
        // The object is served from another thread, so its deletion is left to that thread's event
        // loop instead of being done here.
        objet_->deleteLater();
    }
    [[nodiscard]] std::vector<GuetteurSni::Inscription> inscriptions() const {
        return objet_->inscriptions();
    }

private:
    essais::FilServeur fil_;
    QDBusConnection connexion_;
    // Created without a parent, as an object must be to move to another thread, and released by
    // the destructor through deleteLater.
    GuetteurSni* objet_;
};

// Two pixels of four bytes, red, green, blue, alpha: 2 x 1 x 4 = 8 bytes. The bus format puts
// alpha first, so 10, 20, 30, 40 becomes 40, 10, 20, 30 (28 0a 14 1e) and 250, 251, 252, 253
// becomes fd fa fb fc. All the values differ, so a swapped channel shows.
coque::ImageIcone image_2x1() {
    return {2, 1, {10, 20, 30, 40, 250, 251, 252, 253}};
}

// The starting point of the tests, which change entries by position: 0 is the status, 2 "Ouvrir",
// 3 the check box, 5 "Quitter". Reordering the menu breaks them. The last two fields of an entry
// are enabled, then checked. The ampersand, the underscore and the accents are there to check how
// text is carried to the panel.
coque::ApparenceIcone apparence_de_depart() {
    using Genre = coque::LigneMenu::Genre;
    return {
        .images = {image_2x1()},
        .infobulle = "Opérateur & Cie\nNon connecté",
        .menu = {{Genre::simple, "statut", "Non connecté", false, false},
                 {Genre::separateur, "", "", true, false},
                 {Genre::simple, "ouvrir", "Ouvrir", true, false},
                 {Genre::case_a_cocher, "demarrage", "Lancer à l'ouverture_de session", true, true},
                 {Genre::separateur, "", "", true, false},
                 {Genre::simple, "quitter", "Quitter", true, false}},
    };
}

// What the handlers received. Clicks and menu choices share the one list of tokens, in the order
// they ran, so a test can tell which action got which token.
struct Choix {
    std::vector<std::string> menu;
    int clics = 0;
    std::vector<bool> affichages; // whether a panel shows the icon, as told
    std::vector<QString> jetons;  // the activation token each click and choice ran with
    bool hors_fil_ui = false;
};

// Each test gets a new fixture, hence a new zone and an empty record.
class ZoneSniTest : public ::testing::Test {
protected:
    // The custom D-Bus types must be registered before a call carries them or qdbus_cast reads
    // them.
    void SetUp() override { plateforme::enregistrer_types_sni(); }

    // The handlers capture the fixture itself, so a zone given them must not call them once the
    // fixture is gone.
    [[nodiscard]] coque::GestionnairesZone gestionnaires() {
        return {.menu =
                    [this](const std::string& id) {
                        // Accumulated with |= so that one call on a wrong thread stays recorded
                        // whatever the later calls do.
                        choix_.hors_fil_ui |=
                            QThread::currentThread() != QCoreApplication::instance()->thread();
                        choix_.menu.push_back(id);
                        // Read inside the handler because the token is current only while the
                        // handler runs.
                        choix_.jetons.push_back(plateforme::jeton_activation_courant());
                    },
                .clic_gauche =
                    [this] {
                        choix_.hors_fil_ui |=
                            QThread::currentThread() != QCoreApplication::instance()->thread();
                        ++choix_.clics;
                        choix_.jetons.push_back(plateforme::jeton_activation_courant());
                    },
                .affichage = [this](bool affichee) { choix_.affichages.push_back(affichee); }};
    }

    // The host's side: calls to the item through the bus, from another connection.
    QDBusMessage appeler(const QString& chemin, const QString& interface, const QString& methode,
                         const QList<QVariant>& arguments = {}) {
        // Short form for the fixture's own zone; the overload below takes a zone that a test built
        // itself.
        return appeler(zone_, chemin, interface, methode, arguments);
    }
    QDBusMessage appeler(const plateforme::ZoneSni& zone, const QString& chemin,
                         const QString& interface, const QString& methode,
                         const QList<QVariant>& arguments = {}) {
        // Addressed by bus name from hote_, so arguments and replies are really marshalled instead
        // of passing directly between objects.
        return essais::appeler(hote_, zone.service(), chemin, interface, methode, arguments);
    }
    // Reads all of the item's properties in one call. A failed call is reported here but does not
    // stop the test: the map is then empty and the checks on its values fail in turn.
    QVariantMap proprietes_element() {
        const auto reponse = appeler(QStringLiteral("/StatusNotifierItem"), proprietes,
                                     QStringLiteral("GetAll"), {interface_sni});
        EXPECT_EQ(reponse.type(), QDBusMessage::ReplyMessage)
            << reponse.errorMessage().toStdString();
        return qdbus_cast<QVariantMap>(reponse.arguments().value(0));
    }
    std::pair<uint, plateforme::ElementMenuDbus> disposition() {
        // Parent 0 is the root, depth -1 asks for the whole tree and an empty name list asks for
        // every property.
        const auto reponse = appeler(QStringLiteral("/MenuBar"), interface_menu,
                                     QStringLiteral("GetLayout"), {0, -1, QStringList()});
        // The signature reads as the revision, then one item made of its number, its properties
        // and its children as variants. An error reply has another signature, so this check
        // catches a failed call too.
        EXPECT_EQ(reponse.signature(), QStringLiteral("u(ia{sv}av)"))
            << reponse.errorMessage().toStdString();
        return {reponse.arguments().value(0).toUInt(),
                qdbus_cast<plateforme::ElementMenuDbus>(reponse.arguments().value(1))};
    }
    // Number of the entry whose label is `libelle`, or -1.
    int numero(const plateforme::ElementMenuDbus& racine, const QString& libelle) {
        // Looks only at the direct children and returns the first match. Labels are compared as
        // sent, with underscores doubled, so the check box is found as "Lancer à l'ouverture__de
        // session".
        for (const auto& enfant : racine.enfants) {
            const auto e = enfant.value<plateforme::ElementMenuDbus>();
            if (e.proprietes.value(QStringLiteral("label")).toString() == libelle) {
                return e.id;
            }
        }
        return -1;
    }

    // A connection separate from the zone's, as a real host would have.
    QDBusConnection hote_ = essais::connexion(QStringLiteral("hote"));
    plateforme::ZoneSni zone_;
    Choix choix_;
};

TEST_F(ZoneSniTest, PanneauPresentAvantLIcone) {
    Panneau panneau;
    ASSERT_TRUE(zone_.creer(apparence_de_depart(), gestionnaires()));
    EXPECT_TRUE(zone_.existe());
    // The registration is recorded on the panel's thread, so it may come some time after creer()
    // returns.
    ASSERT_TRUE(essais::attendre_que([&] { return !panneau.inscriptions().empty(); }));
    const auto inscription = panneau.inscriptions().at(0);
    EXPECT_EQ(inscription.service, zone_.service());
    EXPECT_TRUE(zone_.service().startsWith(QStringLiteral("org.kde.StatusNotifierItem-")));
    // The owner of the announced name must be the connection that made the call, which shows that
    // the name leads back to this very item.
    EXPECT_EQ(QDBusConnection::sessionBus().interface()->serviceOwner(zone_.service()).value(),
              inscription.expediteur);
}

TEST_F(ZoneSniTest, PanneauArriveApresLIconeEtRevient) {
    ASSERT_TRUE(zone_.creer(apparence_de_depart(), gestionnaires()));
    {
        // Limited to this block so that its destructor gives up the watcher's name before the next
        // panel claims it.
        Panneau panneau;
        ASSERT_TRUE(essais::attendre_que([&] { return !panneau.inscriptions().empty(); }));
        EXPECT_EQ(panneau.inscriptions().at(0).service, zone_.service());
    }
    // The panel restarts (a new desktop shell): the item registers again.
    Panneau relance;
    // The new panel starts with an empty list, so an entry here can only come from a fresh
    // registration.
    ASSERT_TRUE(essais::attendre_que([&] { return !relance.inscriptions().empty(); }));
    EXPECT_EQ(relance.inscriptions().at(0).service, zone_.service());
}

TEST_F(ZoneSniTest, ProprietesLuesParLePanneau) {
    ASSERT_TRUE(zone_.creer(apparence_de_depart(), gestionnaires()));
    const auto p = proprietes_element();
    EXPECT_EQ(p.value(QStringLiteral("Category")).toString(), QStringLiteral("Communications"));
    EXPECT_EQ(p.value(QStringLiteral("Id")).toString(), QStringLiteral("fr.telephone.bureau"));
    EXPECT_EQ(p.value(QStringLiteral("Title")).toString(), QStringLiteral("Téléphone"));
    EXPECT_EQ(p.value(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    // Compared as a QVariant, since toBool() would also give false for a property that is absent.
    EXPECT_EQ(p.value(QStringLiteral("ItemIsMenu")), QVariant(false));
    EXPECT_EQ(qdbus_cast<QDBusObjectPath>(p.value(QStringLiteral("Menu"))).path(),
              QStringLiteral("/MenuBar"));

    const auto images =
        qdbus_cast<QList<plateforme::PixmapSni>>(p.value(QStringLiteral("IconPixmap")));
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].largeur, 2);
    EXPECT_EQ(images[0].hauteur, 1);
    // RGBA in, ARGB big-endian out.
    EXPECT_EQ(images[0].octets, QByteArray::fromHex("280a141efdfafbfc"));

    // The first line of the tooltip becomes the title and the rest the text. The ampersand arrives
    // as it was given, not escaped.
    const auto infobulle = qdbus_cast<plateforme::InfobulleSni>(p.value(QStringLiteral("ToolTip")));
    EXPECT_EQ(infobulle.icone, QString());
    EXPECT_TRUE(infobulle.images.isEmpty());
    EXPECT_EQ(infobulle.titre, QStringLiteral("Opérateur & Cie"));
    EXPECT_EQ(infobulle.texte, QStringLiteral("Non connecté"));
}

TEST_F(ZoneSniTest, MenuLuParLePanneau) {
    ASSERT_TRUE(zone_.creer(apparence_de_depart(), gestionnaires()));
    const auto [revision, racine] = disposition();
    EXPECT_EQ(racine.id, 0);
    EXPECT_EQ(racine.proprietes.value(QStringLiteral("children-display")).toString(),
              QStringLiteral("submenu"));
    // Fatal on a wrong size, because the entries are then read by index.
    ASSERT_EQ(racine.enfants.size(), 6);
    std::vector<plateforme::ElementMenuDbus> e;
    for (const auto& enfant : racine.enfants) {
        e.push_back(enfant.value<plateforme::ElementMenuDbus>());
    }
    EXPECT_EQ(e[0].proprietes.value(QStringLiteral("label")).toString(),
              QStringLiteral("Non connecté"));
    // A missing "enabled" would give an invalid QVariant and fail here, where toBool() would take
    // it for false.
    EXPECT_EQ(e[0].proprietes.value(QStringLiteral("enabled")), QVariant(false));
    EXPECT_EQ(e[1].proprietes.value(QStringLiteral("type")).toString(),
              QStringLiteral("separator"));
    EXPECT_EQ(e[2].proprietes.value(QStringLiteral("enabled")), QVariant(true));
    // A plain entry must leave the property out, otherwise a host could draw it as a check box.
    EXPECT_FALSE(e[2].proprietes.contains(QStringLiteral("toggle-type")));
    // A real underscore is doubled: alone it would mark an access key.
    EXPECT_EQ(e[3].proprietes.value(QStringLiteral("label")).toString(),
              QStringLiteral("Lancer à l'ouverture__de session"));
    EXPECT_EQ(e[3].proprietes.value(QStringLiteral("toggle-type")).toString(),
              QStringLiteral("checkmark"));
    EXPECT_EQ(e[3].proprietes.value(QStringLiteral("toggle-state")).toInt(), 1);
    // Six entries must give six distinct numbers, separators included, as hosts name an entry by
    // number alone. 0 is excluded because it belongs to the root.
    std::set<int> numeros;
    for (const auto& element : e) {
        EXPECT_TRUE(element.enfants.isEmpty());
        numeros.insert(element.id);
    }
    EXPECT_EQ(numeros.size(), 6u);
    EXPECT_FALSE(numeros.contains(0));

    // Asking for some properties only, and for one item.
    const auto reponse = appeler(
        QStringLiteral("/MenuBar"), interface_menu, QStringLiteral("GetGroupProperties"),
        {QVariant::fromValue(QList<int>{e[3].id}), QStringList{QStringLiteral("toggle-state")}});
    const auto groupe =
        qdbus_cast<QList<plateforme::ProprietesMenuDbus>>(reponse.arguments().value(0));
    // One number asked for gives one group, holding the requested property and no other.
    ASSERT_EQ(groupe.size(), 1);
    EXPECT_EQ(groupe[0].proprietes.keys(), QStringList{QStringLiteral("toggle-state")});
    const auto valeur = appeler(QStringLiteral("/MenuBar"), interface_menu,
                                QStringLiteral("GetProperty"), {e[2].id, QStringLiteral("label")});
    // The reply wraps the value in a D-Bus variant, so it is unwrapped once before being read as
    // text.
    EXPECT_EQ(qdbus_cast<QDBusVariant>(valeur.arguments().value(0)).variant().toString(),
              QStringLiteral("Ouvrir"));
    const auto inconnu = appeler(QStringLiteral("/MenuBar"), interface_menu,
                                 QStringLiteral("GetLayout"), {9999, -1, QStringList()});
    // An unknown parent must give an error, not an empty menu.
    EXPECT_EQ(inconnu.type(), QDBusMessage::ErrorMessage);
    EXPECT_GT(revision, 0u);
}

TEST_F(ZoneSniTest, ClicsDuPanneau) {
    ASSERT_TRUE(zone_.creer(apparence_de_depart(), gestionnaires()));
    const auto racine = disposition().second;
    // Sends the entry's number, the event's name, a data variant and a timestamp. The timestamp is
    // written uint{0} because a plain 0 would be marshalled as a signed integer and change the
    // call's signature.
    const auto clic = [&](int id) {
        return appeler(QStringLiteral("/MenuBar"), interface_menu, QStringLiteral("Event"),
                       {id, QStringLiteral("clicked"),
                        QVariant::fromValue(QDBusVariant(QVariant(0))), uint{0}});
    };
    EXPECT_EQ(clic(numero(racine, QStringLiteral("Quitter"))).type(), QDBusMessage::ReplyMessage);
    clic(numero(racine, QStringLiteral("Non connecté"))); // disabled: nothing
    // Hovering over an enabled entry is an event too, but not a choice: "ouvrir" must not be
    // recorded for it.
    appeler(QStringLiteral("/MenuBar"), interface_menu, QStringLiteral("Event"),
            {numero(racine, QStringLiteral("Ouvrir")), QStringLiteral("hovered"),
             QVariant::fromValue(QDBusVariant(QVariant(0))), uint{0}});
    // No entry has the number 4242, and a single event on an unknown entry is answered with an
    // error.
    EXPECT_EQ(clic(4242).type(), QDBusMessage::ErrorMessage);

    plateforme::EvenementMenuDbus groupe{numero(racine, QStringLiteral("Ouvrir")),
                                         QStringLiteral("clicked"), QDBusVariant(QVariant(0)), 0};
    // In a group, the unknown number does not block the valid event: "ouvrir" is carried out and
    // the reply lists only 4242.
    const auto erreurs =
        appeler(QStringLiteral("/MenuBar"), interface_menu, QStringLiteral("EventGroup"),
                {QVariant::fromValue(QList<plateforme::EvenementMenuDbus>{
                    groupe, {4242, QStringLiteral("clicked"), QDBusVariant(QVariant(0)), 0}})});
    EXPECT_EQ(qdbus_cast<QList<int>>(erreurs.arguments().value(0)), QList<int>{4242});

    // Of the three calls on the icon, only Activate counts as a left click, hence one click
    // expected below.
    appeler(QStringLiteral("/StatusNotifierItem"), interface_sni, QStringLiteral("Activate"),
            {10, 20});
    appeler(QStringLiteral("/StatusNotifierItem"), interface_sni, QStringLiteral("ContextMenu"),
            {10, 20});
    appeler(QStringLiteral("/StatusNotifierItem"), interface_sni,
            QStringLiteral("SecondaryActivate"), {10, 20});
    ASSERT_TRUE(essais::attendre_que([&] { return choix_.clics == 1 && choix_.menu.size() == 2; }));
    // A condition that stays false makes this a fixed wait of 100 ms, time for an unwanted extra
    // call to show up before the exact comparisons.
    essais::attendre_que([] { return false; }, 100);
    EXPECT_EQ(choix_.menu, (std::vector<std::string>{"quitter", "ouvrir"}));
    EXPECT_EQ(choix_.clics, 1);
    EXPECT_FALSE(choix_.hors_fil_ui);
}

// A panel's token goes with the user's next action on the icon, whether a click on the icon or
// a choice in its menu (KDE gives one when the menu opens), and with that action only.
TEST_F(ZoneSniTest, JetonDuPanneauPourLActionSuivante) {
    ASSERT_TRUE(zone_.creer(apparence_de_depart(), gestionnaires()));
    // Looked up once beforehand, so that no layout call comes between a token and the action it is
    // meant for.
    const int ouvrir = numero(disposition().second, QStringLiteral("Ouvrir"));
    const auto jeton = [&](const QString& valeur) {
        appeler(QStringLiteral("/StatusNotifierItem"), interface_sni,
                QStringLiteral("ProvideXdgActivationToken"), {valeur});
    };
    const auto clic_icone = [&] {
        appeler(QStringLiteral("/StatusNotifierItem"), interface_sni, QStringLiteral("Activate"),
                {10, 20});
    };
    const auto choix_ouvrir = [&] {
        appeler(QStringLiteral("/MenuBar"), interface_menu, QStringLiteral("Event"),
                {ouvrir, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QVariant(0))),
                 uint{0}});
    };
    jeton(QStringLiteral("menu-1"));
    choix_ouvrir();
    clic_icone(); // spent by the menu's choice
    jeton(QStringLiteral("icone-2"));
    clic_icone();
    choix_ouvrir();
    ASSERT_TRUE(essais::attendre_que([&] { return choix_.jetons.size() == 4; }));
    // Four actions in order: the choice takes "menu-1", the click after it finds nothing, the next
    // click takes "icone-2" and the last choice finds nothing.
    EXPECT_EQ(choix_.jetons, (std::vector<QString>{QStringLiteral("menu-1"), QString(),
                                                   QStringLiteral("icone-2"), QString()}));
    EXPECT_EQ(choix_.menu, (std::vector<std::string>{"ouvrir", "ouvrir"}));
    // Outside the handlers no token is current.
    EXPECT_EQ(plateforme::jeton_activation_courant(), QString());
}

// A menu opened and left without a choice: its token does not go to a later click on the icon.
TEST_F(ZoneSniTest, JetonDUnMenuSansChoixPerime) {
    // A zone of its own with a 300 ms delay, shorter than the 500 ms waited below, so the token
    // has lapsed by the time of the click without a long test.
    plateforme::ZoneSni zone(std::chrono::milliseconds(300));
    ASSERT_TRUE(zone.creer(apparence_de_depart(), gestionnaires()));
    // The order a host follows: the root menu is about to show, the token is given, then the menu
    // closes with no entry clicked.
    appeler(zone, QStringLiteral("/MenuBar"), interface_menu, QStringLiteral("AboutToShow"), {0});
    appeler(zone, QStringLiteral("/StatusNotifierItem"), interface_sni,
            QStringLiteral("ProvideXdgActivationToken"), {QStringLiteral("menu-ouvert")});
    appeler(zone, QStringLiteral("/MenuBar"), interface_menu, QStringLiteral("Event"),
            {0, QStringLiteral("closed"), QVariant::fromValue(QDBusVariant(QVariant(0))), uint{0}});
    essais::attendre_que([] { return false; }, 500);
    appeler(zone, QStringLiteral("/StatusNotifierItem"), interface_sni, QStringLiteral("Activate"),
            {10, 20});
    ASSERT_TRUE(essais::attendre_que([&] { return choix_.clics == 1; }));
    // Exactly one action ran, and it ran without a token.
    EXPECT_EQ(choix_.jetons, std::vector<QString>{QString()});
}

// Hosts that keep a shown menu and re-read an item only when told (GNOME's AppIndicator
// extension) learn each kept entry's changed properties; entries added or gone come with the
// new layout.
TEST_F(ZoneSniTest, ProprietesChangeesAnnoncees) {
    ASSERT_TRUE(zone_.creer(apparence_de_depart(), gestionnaires()));
    essais::Ecouteur ecouteur;
    // Connected before the change, because a D-Bus signal is not kept for those who subscribe
    // later.
    ASSERT_TRUE(hote_.connect(zone_.service(), QStringLiteral("/MenuBar"), interface_menu,
                              QStringLiteral("ItemsPropertiesUpdated"), &ecouteur,
                              SLOT(recevoir(QDBusMessage))));
    const auto avant = disposition().second;
    // Numbers are taken from the layout before the change; the announcement must name the same
    // entries by them.
    const int statut = numero(avant, QStringLiteral("Non connecté"));
    const int ouvrir = numero(avant, QStringLiteral("Ouvrir"));
    const int demarrage = numero(avant, QStringLiteral("Lancer à l'ouverture__de session"));
    const int quitter = numero(avant, QStringLiteral("Quitter"));

    using Genre = coque::LigneMenu::Genre;
    auto apparence = apparence_de_depart();
    apparence.menu[0].libelle = "Prêt"; // the line status
    apparence.menu[2].actif = false;    // "Ouvrir" disabled
    apparence.menu[3].coche = false;    // check mark off
    // Same identifier with another kind, so it counts as the same entry with changed properties
    // and not as a new one.
    apparence.menu[5] = {Genre::case_a_cocher, "quitter", "Quitter", true, true}; // now a toggle
    apparence.menu.push_back({Genre::simple, "manques", "2 appels manqués"});
    zone_.appliquer(apparence);
    ASSERT_TRUE(essais::attendre_que(
        [&] { return ecouteur.nombre(QStringLiteral("ItemsPropertiesUpdated")) == 1; }));

    const auto message = ecouteur.recus().at(0);
    // Two lists: numbers with their changed values, then numbers with the names of removed
    // properties.
    ASSERT_EQ(message.signature(), QStringLiteral("a(ia{sv})a(ias)"));
    std::map<int, QVariantMap> changees;
    for (const auto& p :
         qdbus_cast<QList<plateforme::ProprietesMenuDbus>>(message.arguments().value(0))) {
        changees[p.id] = p.proprietes;
    }
    // The whole map is compared, so an unchanged property sent again would fail: "Quitter" gains
    // its two toggle properties without repeating its label. The added "manques" entry must not
    // appear either.
    EXPECT_EQ(changees, (std::map<int, QVariantMap>{
                            {statut, {{QStringLiteral("label"), QStringLiteral("Prêt")}}},
                            {ouvrir, {{QStringLiteral("enabled"), false}}},
                            {demarrage, {{QStringLiteral("toggle-state"), 0}}},
                            {quitter,
                             {{QStringLiteral("toggle-type"), QStringLiteral("checkmark")},
                              {QStringLiteral("toggle-state"), 1}}}}));
    EXPECT_TRUE(qdbus_cast<QList<plateforme::ProprietesRetireesDbus>>(message.arguments().value(1))
                    .isEmpty());

    // Back to a plain entry: its toggle properties are announced as removed.
    ecouteur.vider();
    // The identifier stays "quitter", so the two toggle properties must go without the entry
    // getting a new number.
    apparence.menu[5] = {Genre::simple, "quitter", "Quitter", true, false};
    zone_.appliquer(apparence);
    ASSERT_TRUE(essais::attendre_que(
        [&] { return ecouteur.nombre(QStringLiteral("ItemsPropertiesUpdated")) == 1; }));
    const auto retirees = qdbus_cast<QList<plateforme::ProprietesRetireesDbus>>(
        ecouteur.recus().at(0).arguments().value(1));
    ASSERT_EQ(retirees.size(), 1);
    EXPECT_EQ(retirees[0].id, quitter);
    auto noms = retirees[0].noms;
    // Sorted because the order of the removed names does not matter.
    noms.sort();
    EXPECT_EQ(noms, (QStringList{QStringLiteral("toggle-state"), QStringLiteral("toggle-type")}));
}

TEST_F(ZoneSniTest, ChangementsAppliquesDepuisUnAutreFil) {
    ASSERT_TRUE(zone_.creer(apparence_de_depart(), gestionnaires()));
    essais::Ecouteur ecouteur;
    // One listener takes all three signals and counts them by name, so a signal that should not
    // come is noticed as well.
    for (const auto& [chemin, interface, signal] :
         std::vector<std::tuple<QString, QString, QString>>{
             {QStringLiteral("/StatusNotifierItem"), interface_sni, QStringLiteral("NewIcon")},
             {QStringLiteral("/StatusNotifierItem"), interface_sni, QStringLiteral("NewToolTip")},
             {QStringLiteral("/MenuBar"), interface_menu, QStringLiteral("LayoutUpdated")}}) {
        ASSERT_TRUE(hote_.connect(zone_.service(), chemin, interface, signal, &ecouteur,
                                  SLOT(recevoir(QDBusMessage))));
    }
    const auto [revision_avant, avant] = disposition();
    const int ouvrir = numero(avant, QStringLiteral("Ouvrir"));

    // Same image, new tooltip, a missed-calls entry and the check mark off.
    auto apparence = apparence_de_depart();
    apparence.infobulle = "Opérateur & Cie\nPrêt\n2 appels manqués";
    apparence.menu.insert(apparence.menu.begin() + 1,
                          {coque::LigneMenu::Genre::simple, "manques", "2 appels manqués"});
    // The inserted entry moved the check box from position 3 to 4.
    apparence.menu[4].coche = false;
    // Joined at once: the point is the calling thread, not concurrency, and `apparence`, captured
    // by reference, can be changed again below.
    std::thread([&] { zone_.appliquer(apparence); }).join();

    ASSERT_TRUE(essais::attendre_que([&] {
        return ecouteur.nombre(QStringLiteral("NewToolTip")) == 1 &&
               ecouteur.nombre(QStringLiteral("LayoutUpdated")) == 1;
    }));
    essais::attendre_que([] { return false; }, 100);
    // The image is the same as before, so only the tooltip and the menu are announced.
    EXPECT_EQ(ecouteur.nombre(QStringLiteral("NewIcon")), 0);

    const auto infobulle =
        qdbus_cast<plateforme::InfobulleSni>(proprietes_element().value(QStringLiteral("ToolTip")));
    EXPECT_EQ(infobulle.titre, QStringLiteral("Opérateur & Cie"));
    // Only the first line break separates title from text; the second one stays in the text.
    EXPECT_EQ(infobulle.texte, QStringLiteral("Prêt\n2 appels manqués"));

    const auto [revision, apres] = disposition();
    EXPECT_GT(revision, revision_avant);
    // The signal must carry the revision that GetLayout then returns, and parent 0, meaning that
    // the whole menu is to be read again. With another revision a host could not tell whether its
    // copy is current.
    for (const auto& m : ecouteur.recus()) {
        if (m.member() == QLatin1String("LayoutUpdated")) {
            EXPECT_EQ(m.arguments().value(0).toUInt(), revision);
            EXPECT_EQ(m.arguments().value(1).toInt(), 0);
        }
    }
    ASSERT_EQ(apres.enfants.size(), 7);
    EXPECT_EQ(apres.enfants[1]
                  .value<plateforme::ElementMenuDbus>()
                  .proprietes.value(QStringLiteral("label"))
                  .toString(),
              QStringLiteral("2 appels manqués"));
    EXPECT_EQ(apres.enfants[4]
                  .value<plateforme::ElementMenuDbus>()
                  .proprietes.value(QStringLiteral("toggle-state"))
                  .toInt(),
              0);
    // An entry keeps its number across layouts, so a click on a menu opened before still lands.
    EXPECT_EQ(numero(apres, QStringLiteral("Ouvrir")), ouvrir);

    // Without an image: the icon is cleared. The same appearance again announces nothing.
    ecouteur.vider();
    apparence.images.clear();
    zone_.appliquer(apparence);
    zone_.appliquer(apparence);
    ASSERT_TRUE(
        essais::attendre_que([&] { return ecouteur.nombre(QStringLiteral("NewIcon")) == 1; }));
    // Leaves time for a second NewIcon, which the repeated appliquer() must not cause, before the
    // count is checked again.
    essais::attendre_que([] { return false; }, 100);
    EXPECT_EQ(ecouteur.nombre(QStringLiteral("NewIcon")), 1);
    EXPECT_EQ(ecouteur.nombre(QStringLiteral("NewToolTip")), 0);
    EXPECT_EQ(ecouteur.nombre(QStringLiteral("LayoutUpdated")), 0);
    EXPECT_TRUE(qdbus_cast<QList<plateforme::PixmapSni>>(
                    proprietes_element().value(QStringLiteral("IconPixmap")))
                    .isEmpty());
}

TEST_F(ZoneSniTest, ImageDeTailleIncoherenteIgnoree) {
    // Of two sizes, the one whose pixels do not match its size is left out.
    auto apparence = apparence_de_depart();
    apparence.images.push_back({1, 1, {1, 2, 3, 4}});
    // Leaves 7 bytes where 2 x 1 x 4 = 8 are needed; the added 1 x 1 image has its 4 bytes.
    apparence.images[0].pixels.pop_back();
    ASSERT_TRUE(zone_.creer(apparence, gestionnaires()));
    const auto images = qdbus_cast<QList<plateforme::PixmapSni>>(
        proprietes_element().value(QStringLiteral("IconPixmap")));
    ASSERT_EQ(images.size(), 1);
    // The image left is the second one: 1, 2, 3, 4 with alpha moved to the front gives 04 01 02
    // 03.
    EXPECT_EQ(images[0].octets, QByteArray::fromHex("04010203"));
}

QString lire(const QString& chemin) {
    QFile fichier(chemin);
    // Not fatal: the failure is reported with the path and the text read is then empty, which the
    // caller's isEmpty() check also catches.
    EXPECT_TRUE(fichier.open(QIODevice::ReadOnly)) << chemin.toStdString();
    return QString::fromUtf8(fichier.readAll());
}

// Compares what the running objects declare through introspection with the XML descriptions kept
// in the sources, so neither can change without the other.
TEST_F(ZoneSniTest, InterfacesServiesConformesAuxDescriptions) {
    ASSERT_TRUE(zone_.creer(apparence_de_depart(), gestionnaires()));
    const QString dossier = QStringLiteral(SOURCES_DIR "/plateforme/linux/zone/");
    for (const auto& [chemin, interface] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("/StatusNotifierItem"), interface_sni},
             {QStringLiteral("/MenuBar"), interface_menu}}) {
        const auto reponse = appeler(chemin, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                     QStringLiteral("Introspect"));
        const auto servies =
            essais::membres_interface(reponse.arguments().value(0).toString(), interface);
        // Each description file is named after its interface, so the name is both the path and the
        // key of the search.
        const auto decrites = essais::membres_interface(
            lire(dossier + interface + QStringLiteral(".xml")), interface);
        // Without this, two empty results would compare equal and the test would pass having
        // compared nothing.
        EXPECT_FALSE(decrites.isEmpty());
        EXPECT_EQ(servies.toStdString(), decrites.toStdString());
    }
}

} // namespace

#include "zone_sni_test.moc"
