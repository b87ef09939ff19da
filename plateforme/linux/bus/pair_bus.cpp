/*
 * Identifies the process behind a bus name and decides whether it is this program run by this
 * user. pair_du_bus() asks the bus daemon for the credentials, pair_depuis_identite() checks them
 * and looks up the executable, and refus_du_pair() judges the result.
 */
#include "pair_bus.h"

#include "logique/texte/texte_journal.h"
#include "mise_a_jour/installation_utilisateur.h"
#include "systeme/executable_processus.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <unistd.h>

namespace plateforme {

std::expected<PairBus, std::string> pair_depuis_identite(const QVariantMap& identite) {
    // Both are 32-bit unsigned integers on the bus; an absent one is never taken as zero (root).
    const auto utilisateur = identite.value(QStringLiteral("UnixUserID"));
    const auto processus = identite.value(QStringLiteral("ProcessID"));
    // A missing key yields an invalid QVariant, whose toUInt() would give 0; testing the type
    // first tells it from a real user 0. A process number of 0 is refused even when well typed.
    if (utilisateur.typeId() != QMetaType::UInt || processus.typeId() != QMetaType::UInt ||
        processus.toUInt() == 0) {
        return std::unexpected(std::string("identité inconnue du bus"));
    }
    PairBus pair;
    pair.utilisateur = static_cast<uid_t>(utilisateur.toUInt());
    pair.processus = static_cast<pid_t>(processus.toUInt());
    pair.executable = executable_du_processus(pair.processus);
    return pair;
}

std::expected<PairBus, std::string> pair_du_bus(const QDBusConnection& bus, const QString& nom) {
    auto demande = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionCredentials"));
    demande << nom;
    // The reply is invalid on a bus error, for instance when nobody owns `nom`, and also when its
    // type is not a map.
    const QDBusReply<QVariantMap> reponse = bus.call(demande);
    if (!reponse.isValid()) {
        return std::unexpected("identité de " + nom.toStdString() +
                               " inconnue : " + reponse.error().message().toStdString());
    }
    return pair_depuis_identite(reponse.value());
}

std::optional<std::string> refus_du_pair(const PairBus& pair,
                                         const std::filesystem::path& programme) {
    if (pair.utilisateur != ::getuid()) {
        return "l'utilisateur " + std::to_string(pair.utilisateur);
    }
    // Must come before the comparison below, which dereferences the path.
    if (!pair.executable) {
        return "le processus " + std::to_string(pair.processus) + ", terminé ou illisible";
    }
    // The contents are compared only when the paths do not match, so a copy installed elsewhere is
    // still accepted.
    if (!meme_programme(programme, *pair.executable) &&
        !meme_contenu_que_ce_programme(pair.processus)) {
        // A path of the peer's choosing: bounded and escaped like any outside text.
        return "le programme " + logique::extrait_journal(pair.executable->string());
    }
    return std::nullopt;
}

} // namespace plateforme
