/*
 * Builds a notification-area icon as two D-Bus objects, the item and its menu, and announces the
 * item to the watcher service. creer() builds the adaptors, exports them, takes a bus name, then
 * calls inscrire() if a watcher is present and again whenever one registers. Later changes come in
 * through appliquer(), which hands a copy to the UI thread. Both adaptors share one token holder,
 * and cree_ tells other threads when the pointers are ready.
 */
#include "zone_sni.h"

#include "element_sni.h"
#include "hote_sni.h"
#include "menu_dbus.h"
#include "porteur_dbus.h"
#include "systeme/fil_principal.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <atomic>
#include <unistd.h>

namespace plateforme {
namespace {

const QString chemin_element = QStringLiteral("/StatusNotifierItem");
const QString chemin_menu = QStringLiteral("/MenuBar");
const QString nom_guetteur = QStringLiteral("org.kde.StatusNotifierWatcher");

// Counts items across the whole process, so that two icons never ask for the same name: with pid
// 4242 the first asks for org.kde.StatusNotifierItem-4242-1, the second for one ending in -2.
std::atomic<int> items_du_processus{0};

} // namespace

ZoneSni::ZoneSni(std::chrono::milliseconds validite_jeton)
    : connexion_(QDBusConnection::sessionBus()), jeton_(validite_jeton) {}

ZoneSni::~ZoneSni() {
    if (!porteur_element_) {
        return;
    }
    connexion_.unregisterObject(chemin_element);
    connexion_.unregisterObject(chemin_menu);
    // service_ may hold the connection's unique name instead, which was never requested and is not
    // ours to release.
    if (nom_pris_) {
        connexion_.unregisterService(service_);
    }
}

std::expected<void, std::string> ZoneSni::creer(const coque::ApparenceIcone& apparence,
                                                coque::GestionnairesZone gestionnaires) {
    if (porteur_element_) {
        return std::unexpected(std::string("icône de notification déjà créée"));
    }
    if (!connexion_.isConnected()) {
        return std::unexpected("bus de session indisponible : " +
                               connexion_.lastError().message().toStdString());
    }
    enregistrer_types_sni();

    porteur_element_ = std::make_unique<PorteurDbus>();
    porteur_menu_ = std::make_unique<PorteurDbus>();
    element_ = new AdaptateurSni(porteur_element_.get(), QDBusObjectPath(chemin_menu), jeton_);
    menu_ = new AdaptateurMenu(porteur_menu_.get(), jeton_);
    // Filled in before the objects are exported, so that the first read from the bus already finds
    // the real content.
    element_->definir(apparence, false);
    menu_->definir(apparence.menu, false);
    element_->sur_clic(std::move(gestionnaires.clic_gauche));
    auto* hote =
        new HoteSni(connexion_, std::move(gestionnaires.affichage), porteur_element_.get());
    menu_->sur_choix(std::move(gestionnaires.menu));

    // The menu first: a panel that finds the item reads its menu at once.
    const bool menu_exporte = connexion_.registerObject(chemin_menu, porteur_menu_.get(),
                                                        QDBusConnection::ExportAdaptors);
    if (!menu_exporte || !connexion_.registerObject(chemin_element, porteur_element_.get(),
                                                    QDBusConnection::ExportAdaptors)) {
        if (menu_exporte) {
            connexion_.unregisterObject(chemin_menu);
        }
        // With the carriers gone and the raw pointers cleared, the guard at the top of creer()
        // lets a later attempt through.
        porteur_element_.reset();
        porteur_menu_.reset();
        element_ = nullptr;
        menu_ = nullptr;
        return std::unexpected(std::string("icône de notification non exportée sur le bus"));
    }

    // The well-known name that panels expect from an item; our unique name if it is taken.
    service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                   .arg(::getpid())
                   .arg(items_du_processus.fetch_add(1) + 1);
    // service_ must be final before inscrire() can run, because that is the name sent to the
    // watcher.
    nom_pris_ = connexion_.registerService(service_);
    if (!nom_pris_) {
        service_ = connexion_.baseService();
    }

    guetteur_ =
        new QDBusServiceWatcher(nom_guetteur, connexion_, QDBusServiceWatcher::WatchForRegistration,
                                porteur_element_.get());
    QObject::connect(guetteur_, &QDBusServiceWatcher::serviceRegistered, porteur_element_.get(),
                     [this] { inscrire(); });
    // The watcher object reports only registrations still to come, so a panel already running is
    // handled here. Connecting first leaves no gap in which one could appear unnoticed.
    if (connexion_.interface()->isServiceRegistered(nom_guetteur)) {
        inscrire();
    }
    hote->lire();
    // Pairs with the acquire load in existe(): a thread that reads true also sees the adaptor
    // pointers written above.
    cree_.store(true, std::memory_order_release);
    return {};
}

void ZoneSni::appliquer(const coque::ApparenceIcone& apparence) {
    if (!existe()) {
        return;
    }
    // Always through the event loop of the UI thread, where the adaptors live; nothing is
    // locked, the copy travels with the call.
    sur_fil_principal(
        [this, apparence] {
            element_->definir(apparence, true);
            menu_->definir(apparence.menu, true);
        },
        porteur_element_.get());
}

void ZoneSni::inscrire() {
    auto appel =
        QDBusMessage::createMethodCall(nom_guetteur, QStringLiteral("/StatusNotifierWatcher"),
                                       nom_guetteur, QStringLiteral("RegisterStatusNotifierItem"));
    appel << service_;
    // Not waited for: a panel that does not answer must not freeze the program.
    connexion_.asyncCall(appel);
}

} // namespace plateforme
