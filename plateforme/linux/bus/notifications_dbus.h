// Desktop notifications through org.freedesktop.Notifications on the session bus. The server
// broadcasts ActionInvoked and NotificationClosed to every client, so only our own ids count.
#pragma once

#include "coque/facilites/notifications.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace plateforme {

class NotificationsDbus final : public QObject, public coque::Notifications {
    Q_OBJECT
public:
    // On the UI thread, after QCoreApplication exists: the server's signals arrive there.
    NotificationsDbus();

    [[nodiscard]] std::expected<void, std::string> afficher(const std::string& titre,
                                                            const std::string& corps) override;
    [[nodiscard]] std::expected<coque::IdNotification, std::string>
    afficher_appel(const coque::NotificationAppel& notification) override;
    void masquer(coque::IdNotification id) override;
    void sur_activation_appel(std::function<void(coque::IdNotification, std::string)> f) override;
    void sur_activation_simple(std::function<void()> f) override;

private slots:
    void action_invoquee(uint id, const QString& action);
    // Sent by newer servers (GNOME, KDE, dunst) just before ActionInvoked.
    void jeton_recu(uint id, const QString& jeton);
    void notification_fermee(uint id, uint raison);

private:
    [[nodiscard]] std::expected<coque::IdNotification, std::string>
    notifier(const std::string& titre, const std::string& corps, const QStringList& actions,
             const QVariantMap& indices, int expiration);
    [[nodiscard]] bool corps_balise();
    [[nodiscard]] bool fermeture_par_remplacement();

    QDBusConnection connexion_;
    std::mutex verrou_; // guards everything below
    std::set<coque::IdNotification> appels_;
    std::set<coque::IdNotification> simples_;
    // Ids of a previous server, still held by the core: never closed on the new server.
    std::set<coque::IdNotification> perimes_;
    std::optional<bool> balisage_; // the server's "body-markup", asked once per server
    std::map<coque::IdNotification, QString> jetons_; // activation tokens of our notifications
    // Whether the server leaves a closed notification on screen, so that closing one first
    // replaces it with one that expires at once; asked once per server.
    std::optional<bool> remplacement_;
    std::function<void(coque::IdNotification, std::string)> activation_appel_;
    std::function<void()> activation_simple_;
};

} // namespace plateforme
