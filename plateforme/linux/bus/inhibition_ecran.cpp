/*
 * Asks the session's screen saver service to hold off, and withdraws the request with the cookie
 * it returned. prise_ gets the two halves as functions: one reads the cookie from the reply, the
 * other sends it back.
 */
#include "inhibition_ecran.h"

namespace plateforme {
namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString chemin = QStringLiteral("/org/freedesktop/ScreenSaver");
constexpr int delai_ms = 5000;

QDBusMessage appel(const QString& methode) {
    // The service name serves as the interface name too.
    return QDBusMessage::createMethodCall(service, chemin, service, methode);
}

} // namespace

InhibitionEcran::InhibitionEcran()
    : prise_(
          [](const QDBusMessage& reponse) -> std::optional<uint> {
              const auto arguments = reponse.arguments();
              // A reply without a usable number yields no cookie.
              if (arguments.isEmpty() || !arguments.first().canConvert<uint>()) {
                  return std::nullopt;
              }
              return arguments.first().toUInt();
          },
          [](uint cookie) {
              QDBusConnection::sessionBus().send(appel(QStringLiteral("UnInhibit")) << cookie);
          }) {}

void InhibitionEcran::prendre(const QString& application, const QString& raison) {
    // The outcome is ignored: the caller is not told of a failure.
    prise_.prendre(QDBusConnection::sessionBus(),
                   appel(QStringLiteral("Inhibit")) << application << raison, delai_ms,
                   [](bool) {});
}

} // namespace plateforme
