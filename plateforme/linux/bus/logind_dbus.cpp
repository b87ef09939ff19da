/*
 * Holds logind's sleep and idle inhibitor and passes its PrepareForSleep signal on to `sommeil`.
 * The inhibitor is a file descriptor kept in prise_, while the signal subscription lasts as long
 * as the object, whether or not an inhibitor is held.
 */
#include "logind_dbus.h"

namespace plateforme {
namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString chemin = QStringLiteral("/org/freedesktop/login1");
const QString interface = QStringLiteral("org.freedesktop.login1.Manager");
constexpr int delai_ms = 5000;

} // namespace

LogindDbus::LogindDbus(std::function<void(bool)> sommeil, QObject* parent)
    : QObject(parent), sommeil_(std::move(sommeil)),
      prise_(
          [](const QDBusMessage& reponse) -> std::optional<QDBusUnixFileDescriptor> {
              const auto arguments = reponse.arguments();
              if (arguments.isEmpty()) {
                  return std::nullopt;
              }
              // An argument of another type converts to an invalid descriptor, which counts as not
              // held.
              auto descripteur = arguments.first().value<QDBusUnixFileDescriptor>();
              return descripteur.isValid() ? std::optional(descripteur) : std::nullopt;
          },
          [](const QDBusUnixFileDescriptor&) {}) {
    QDBusConnection::systemBus().connect(service, chemin, interface,
                                         QStringLiteral("PrepareForSleep"), this,
                                         SLOT(preparation_sommeil(bool)));
}

void LogindDbus::prendre(const QString& application, const QString& raison) {
    auto demande =
        QDBusMessage::createMethodCall(service, chemin, interface, QStringLiteral("Inhibit"));
    demande << QStringLiteral("sleep:idle") << application << raison << QStringLiteral("block");
    // The outcome is dropped: a refusal leaves prise_ empty, and rendre() then has nothing to
    // release.
    prise_.prendre(QDBusConnection::systemBus(), demande, delai_ms, [](bool) {});
}

// Called on every signal without testing sommeil_, so the constructor must be given a non-empty
// function.
void LogindDbus::preparation_sommeil(bool debut) {
    sommeil_(debut);
}

} // namespace plateforme
