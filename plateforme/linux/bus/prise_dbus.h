// One thing held on D-Bus at a time (an inhibitor's handle, cookie or file descriptor): asked
// asynchronously, released with one call. A release that comes before the answer is not lost:
// what arrives for a request no longer wanted is released at once, so nothing is left behind.
#pragma once

#include "appel_dbus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>

namespace plateforme {

template <typename Tenue> class PriseDbus final : public QObject {
public:
    // `lire` takes what is held out of the answer; `liberer` gives it back (without waiting).
    PriseDbus(std::function<std::optional<Tenue>(const QDBusMessage&)> lire,
              std::function<void(Tenue)> liberer)
        : lire_(std::move(lire)), liberer_(std::move(liberer)) {}
    ~PriseDbus() override { rendre(); }
    PriseDbus(const PriseDbus&) = delete;
    PriseDbus& operator=(const PriseDbus&) = delete;

    // Sends `demande`; `fin` later gets whether it is held (not called when released before).
    void prendre(const QDBusConnection& connexion, const QDBusMessage& demande, int delai_ms,
                 std::function<void(bool)> fin) {
        rendre();
        const auto generation = ++generation_;
        appeler_sans_attendre(
            connexion, demande, delai_ms, this,
            [this, generation, fin = std::move(fin)](const QDBusMessage& reponse) {
                auto tenue =
                    reponse.type() == QDBusMessage::ReplyMessage ? lire_(reponse) : std::nullopt;
                if (generation != generation_) {
                    if (tenue) {
                        liberer_(std::move(*tenue));
                    }
                    return;
                }
                tenue_ = std::move(tenue);
                fin(tenue_.has_value());
            });
    }
    void rendre() {
        ++generation_;
        if (tenue_) {
            liberer_(std::move(*std::exchange(tenue_, std::nullopt)));
        }
    }

private:
    std::function<std::optional<Tenue>(const QDBusMessage&)> lire_;
    std::function<void(Tenue)> liberer_;
    std::uint64_t generation_ = 0;
    std::optional<Tenue> tenue_;
};

} // namespace plateforme
