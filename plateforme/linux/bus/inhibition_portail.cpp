/*
 * Asks the desktop portal to keep the session from suspending and going idle, and ends that by
 * closing the request object the portal returned. prise_ gets one function that reads the object's
 * path from the reply and one that closes it; prendre() builds the call and passes the caller's
 * callback on.
 */
#include "inhibition_portail.h"

#include <QDBusObjectPath>

namespace plateforme {
namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
// Bits of the call's flags argument, joined in prendre(): 4 | 8 gives 12.
constexpr unsigned drapeau_suspension = 4;
constexpr unsigned drapeau_inactivite = 8;
// The portal may be started by the bus on first use.
constexpr int delai_ms = 10000;

} // namespace

InhibitionPortail::InhibitionPortail()
    : prise_(
          [](const QDBusMessage& reponse) -> std::optional<QString> {
              const auto arguments = reponse.arguments();
              if (arguments.isEmpty()) {
                  return std::nullopt;
              }
              const auto chemin = arguments.first().value<QDBusObjectPath>().path();
              // A first argument that is not an object path converts to an empty one, and so
              // counts as no request.
              return chemin.isEmpty() ? std::nullopt : std::optional(chemin);
          },
          [](const QString& requete) {
              QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
                  service, requete, QStringLiteral("org.freedesktop.portal.Request"),
                  QStringLiteral("Close")));
          }) {}

void InhibitionPortail::prendre(const QString& raison, std::function<void(bool)> fin) {
    auto demande = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
    // The counter makes each token differ from the last, as telephone1 then telephone2, so that
    // successive requests do not share a handle.
    const QVariantMap options{
        {QStringLiteral("reason"), raison},
        {QStringLiteral("handle_token"), QStringLiteral("telephone%1").arg(++jetons_)},
    };
    // No window: the inhibition is the session's, whether the window is shown or not.
    demande << QString() << (drapeau_suspension | drapeau_inactivite) << options;
    prise_.prendre(QDBusConnection::sessionBus(), demande, delai_ms, std::move(fin));
}

} // namespace plateforme
