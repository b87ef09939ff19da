// Desktop notifications: plain ones, and the incoming-call one with answer and refuse actions.
// Every call is made on the UI thread; the handlers run there too.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

namespace coque {

using IdNotification = std::uint32_t;

struct NotificationAppel {
    std::string titre, corps, repondre, refuser; // plain text, cut by texte_notification
};

class Notifications {
public:
    virtual ~Notifications() = default;
    [[nodiscard]] virtual std::expected<void, std::string> afficher(const std::string& titre,
                                                                    const std::string& corps) = 0;
    [[nodiscard]] virtual std::expected<IdNotification, std::string>
    afficher_appel(const NotificationAppel& notification) = 0;
    virtual void masquer(IdNotification id) = 0;
    // Activation of an incoming-call notification: its id and the activation argument (an
    // action's text, see logique::textes_actions, or whatever the server sent).
    virtual void sur_activation_appel(std::function<void(IdNotification, std::string)> f) = 0;
    // Activation of a plain notification.
    virtual void sur_activation_simple(std::function<void()> f) = 0;
};

} // namespace coque
