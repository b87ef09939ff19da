#include "notifications_dbus.h"

#include "fenetre/jeton_activation.h"
#include "logique/pont/signal.h"
#include "systeme/conversions.h"
#include "telephone/configuration.h"

#include <QDBusMessage>
#include <QDBusServiceWatcher>

namespace plateforme {
namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString chemin = QStringLiteral("/org/freedesktop/Notifications");
const QString interface_notifications = QStringLiteral("org.freedesktop.Notifications");
// A notification server answers in about a millisecond; a hung one must not freeze the window.
constexpr int delai_appel_ms = 2000;

QDBusMessage appel(const QString& methode) {
    return QDBusMessage::createMethodCall(service, chemin, interface_notifications, methode);
}

QString nom_action(logique::ActionAppel action) {
    const auto texte = logique::texte_action(action);
    return QString::fromLatin1(texte.data(), static_cast<qsizetype>(texte.size()));
}

std::string erreur_de(const QDBusMessage& reponse) {
    auto texte = reponse.errorMessage();
    if (texte.isEmpty()) {
        texte = reponse.errorName();
    }
    return texte.toStdString();
}

} // namespace

NotificationsDbus::NotificationsDbus() : connexion_(QDBusConnection::sessionBus()) {
    connexion_.connect(service, chemin, interface_notifications, QStringLiteral("ActionInvoked"),
                       this, SLOT(action_invoquee(uint, QString)));
    connexion_.connect(service, chemin, interface_notifications,
                       QStringLiteral("NotificationClosed"), this,
                       SLOT(notification_fermee(uint, uint)));
    connexion_.connect(service, chemin, interface_notifications, QStringLiteral("ActivationToken"),
                       this, SLOT(jeton_recu(uint, QString)));
    // Another server (a new desktop session, a restarted daemon) may take other markup, and
    // numbers its notifications afresh: our old ids may now be another program's.
    auto* guetteur = new QDBusServiceWatcher(service, connexion_,
                                             QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(guetteur, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
        const std::scoped_lock verrou(verrou_);
        balisage_.reset();
        remplacement_.reset();
        perimes_.insert(appels_.begin(), appels_.end());
        perimes_.insert(simples_.begin(), simples_.end());
        appels_.clear();
        simples_.clear();
        jetons_.clear();
    });
}

std::expected<void, std::string> NotificationsDbus::afficher(const std::string& titre,
                                                             const std::string& corps) {
    const auto id = notifier(titre, corps, {QStringLiteral("default"), QString()},
                             {{QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)}}, -1);
    if (!id) {
        return std::unexpected(id.error());
    }
    const std::scoped_lock verrou(verrou_);
    simples_.insert(*id);
    return {};
}

std::expected<coque::IdNotification, std::string>
NotificationsDbus::afficher_appel(const coque::NotificationAppel& notification) {
    const QStringList actions{QStringLiteral("default"),
                              QString(),
                              nom_action(logique::ActionAppel::repondre),
                              QString::fromStdString(notification.repondre),
                              nom_action(logique::ActionAppel::refuser),
                              QString::fromStdString(notification.refuser)};
    // Critical and of the call category: desktops keep such a notification on screen, above
    // the others, and some treat it as a ringing call.
    const QVariantMap indices{{QStringLiteral("urgency"), QVariant::fromValue<uchar>(2)},
                              {QStringLiteral("category"), QStringLiteral("call.incoming")},
                              {QStringLiteral("suppress-sound"), true}};
    // Expiration 0: the call stays on screen until it is answered, refused or ended.
    const auto id = notifier(notification.titre, notification.corps, actions, indices, 0);
    if (id) {
        const std::scoped_lock verrou(verrou_);
        appels_.insert(*id);
    }
    return id;
}

std::expected<coque::IdNotification, std::string>
NotificationsDbus::notifier(const std::string& titre, const std::string& corps,
                            const QStringList& actions, const QVariantMap& indices,
                            int expiration) {
    if (!connexion_.isConnected()) {
        return std::unexpected("bus de session indisponible : " +
                               connexion_.lastError().message().toStdString());
    }
    // The core hands over plain text; a server that takes body markup would read "<" or "&" as
    // markup, so the body is escaped for it. The summary and action labels are always plain.
    QString texte = QString::fromStdString(corps);
    if (corps_balise()) {
        texte = texte.toHtmlEscaped();
    }
    // Asked now, while waiting is allowed: masquer() must not wait for the server.
    static_cast<void>(fermeture_par_remplacement());
    // The desktop entry and its icon name tie the notification to the installed application:
    // desktops take its icon, name and notification settings from there.
    const auto identifiant = en_qstring(configuration::identifiant);
    QVariantMap indices_application = indices;
    indices_application.insert(QStringLiteral("desktop-entry"), identifiant);
    auto message = appel(QStringLiteral("Notify"));
    message << en_qstring(configuration::nom_produit) << uint{0} << identifiant
            << QString::fromStdString(titre) << texte << actions << indices_application
            << expiration;
    const auto reponse = connexion_.call(message, QDBus::Block, delai_appel_ms);
    if (reponse.type() != QDBusMessage::ReplyMessage) {
        return std::unexpected(erreur_de(reponse));
    }
    if (reponse.arguments().isEmpty()) {
        return std::unexpected(std::string("réponse du serveur de notifications sans numéro"));
    }
    const coque::IdNotification id = reponse.arguments().constFirst().toUInt();
    const std::scoped_lock verrou(verrou_);
    perimes_.erase(id); // the new server gave the number to us again
    return id;
}

bool NotificationsDbus::corps_balise() {
    {
        const std::scoped_lock verrou(verrou_);
        if (balisage_) {
            return *balisage_;
        }
    }
    const auto reponse =
        connexion_.call(appel(QStringLiteral("GetCapabilities")), QDBus::Block, delai_appel_ms);
    if (reponse.type() != QDBusMessage::ReplyMessage || reponse.arguments().isEmpty()) {
        // Unknown: keep the escaped form that markup-aware servers, the common case, expect.
        return true;
    }
    const bool balise =
        reponse.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
    const std::scoped_lock verrou(verrou_);
    balisage_ = balise;
    return balise;
}

bool NotificationsDbus::fermeture_par_remplacement() {
    {
        const std::scoped_lock verrou(verrou_);
        if (remplacement_) {
            return *remplacement_;
        }
    }
    const auto reponse = connexion_.call(appel(QStringLiteral("GetServerInformation")),
                                         QDBus::Block, delai_appel_ms);
    if (reponse.type() != QDBusMessage::ReplyMessage || reponse.arguments().isEmpty()) {
        return false;
    }
    // GNOME's notification-daemon (3.20, still in Debian 12) answers CloseNotification and
    // signals the closing, but leaves the pop-up on screen: a call's buttons would stay there
    // after the caller has hung up. A notification that replaces it and expires at once is
    // taken off the screen.
    const bool remplacer =
        reponse.arguments().constFirst().toString() == QLatin1String("Notification Daemon");
    const std::scoped_lock verrou(verrou_);
    remplacement_ = remplacer;
    return remplacer;
}

void NotificationsDbus::masquer(coque::IdNotification id) {
    bool remplacer = false;
    {
        const std::scoped_lock verrou(verrou_);
        // Only a notification still on screen is replaced: a replacement of one the server
        // has closed would show as a new, empty one.
        const bool ouverte = appels_.erase(id) + simples_.erase(id) != 0;
        jetons_.erase(id);
        // An id from before a server change is not ours to close any more.
        if (perimes_.erase(id) != 0) {
            return;
        }
        remplacer = ouverte && remplacement_.value_or(false);
    }
    if (remplacer) {
        // Empty, without actions, expiring after 1 ms; sent before the closing, which the
        // server receives after it.
        auto remplacement = appel(QStringLiteral("Notify"));
        remplacement << en_qstring(configuration::nom_produit) << uint{id}
                     << en_qstring(configuration::identifiant) << QString() << QString()
                     << QStringList() << QVariantMap() << 1;
        connexion_.send(remplacement);
    }
    auto message = appel(QStringLiteral("CloseNotification"));
    message << uint{id};
    // Not waited for: the caller may hold a lock of the shared state.
    connexion_.send(message);
}

void NotificationsDbus::sur_activation_appel(
    std::function<void(coque::IdNotification, std::string)> f) {
    const std::scoped_lock verrou(verrou_);
    activation_appel_ = std::move(f);
}

void NotificationsDbus::sur_activation_simple(std::function<void()> f) {
    const std::scoped_lock verrou(verrou_);
    activation_simple_ = std::move(f);
}

void NotificationsDbus::action_invoquee(uint id, const QString& action) {
    std::function<void(coque::IdNotification, std::string)> pour_appel;
    std::function<void()> pour_simple;
    QString jeton;
    {
        const std::scoped_lock verrou(verrou_);
        if (const auto trouve = jetons_.find(id); trouve != jetons_.end()) {
            jeton = trouve->second;
            jetons_.erase(trouve);
        }
        if (appels_.contains(id)) {
            pour_appel = activation_appel_;
        } else if (simples_.contains(id)) {
            pour_simple = activation_simple_;
        } else {
            return; // another program's notification
        }
        if (remplacement_.value_or(false)) {
            // That server takes the pop-up away itself on a click, and its NotificationClosed
            // may come after the caller's masquer(): the notification is no longer on screen.
            appels_.erase(id);
            simples_.erase(id);
        }
    }
    avec_jeton_activation(jeton, [&] {
        if (pour_appel) {
            // "default" is the click on the notification's body.
            pour_appel(id, action == QLatin1String("default")
                               ? std::string(logique::texte_action(logique::ActionAppel::ouvrir))
                               : action.toStdString());
        } else if (pour_simple) {
            pour_simple();
        }
    });
}

void NotificationsDbus::jeton_recu(uint id, const QString& jeton) {
    const std::scoped_lock verrou(verrou_);
    if (appels_.contains(id) || simples_.contains(id)) {
        jetons_[id] = jeton;
    }
}

void NotificationsDbus::notification_fermee(uint id, uint) {
    const std::scoped_lock verrou(verrou_);
    appels_.erase(id);
    simples_.erase(id);
    jetons_.erase(id);
}

} // namespace plateforme
