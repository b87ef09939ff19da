// Who is behind a connection to the session bus: the user and the process that the bus daemon saw
// connect (from the socket: a client cannot choose them) and the program that process runs. The
// program's copies hand launches over only to, and accept them only from, a peer that is this
// program run by this user: any other client of the session bus could otherwise pose as the
// running copy, or make the page dial.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace plateforme {

struct PairBus {
    uid_t utilisateur = 0;
    pid_t processus = 0;
    std::optional<std::filesystem::path> executable; // nothing once the process has ended
};

// From the answer to org.freedesktop.DBus.GetConnectionCredentials.
[[nodiscard]] std::expected<PairBus, std::string> pair_depuis_identite(const QVariantMap& identite);

// The peer behind `nom` (a unique or a well-known name). Blocking: for a launch that has nothing
// else to do meanwhile.
[[nodiscard]] std::expected<PairBus, std::string> pair_du_bus(const QDBusConnection& bus,
                                                              const QString& nom);

// Why `pair` is not this program run by this process's user; nothing when it is. This program is
// `programme` (see meme_programme), or a byte-for-byte copy of this process's executable. The
// text names the user or the program, for the log.
[[nodiscard]] std::optional<std::string> refus_du_pair(const PairBus& pair,
                                                       const std::filesystem::path& programme);

} // namespace plateforme
