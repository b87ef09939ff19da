/*
 * Detects a system sleep by comparing how far three clocks moved between two looks, and calls back
 * when one is found. A cancelled timerfd or the periodic timer leads to the same look, which
 * replaces the reference readings before it reports. Where the timerfd cannot be created or armed,
 * the periodic timer works alone.
 */
#include "surveillance_horloge.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace plateforme {
namespace {

using namespace std::chrono_literals;
constexpr auto periode = 30s;
constexpr auto ecart_sommeil = 60s;

std::chrono::nanoseconds lire(clockid_t horloge) {
    timespec t{};
    ::clock_gettime(horloge, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

} // namespace

bool sommeil_entre(std::chrono::milliseconds horloge, std::chrono::milliseconds monotone) {
    // With 90 s on the clock and 20 s on the monotonic one, the gap of 70 s is a sleep; exactly 60
    // s is not. A clock set back gives a negative gap, hence no sleep.
    return horloge - monotone > ecart_sommeil;
}

SurveillanceHorloge::SurveillanceHorloge(std::function<void()> reveil, QObject* parent)
    : QObject(parent), reveil_(std::move(reveil)) {
    // The first look needs a reference, or it would measure from zero.
    repartir();
    minuterie_reveil_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (minuterie_reveil_ >= 0 && armer()) {
        notificateur_ = std::make_unique<QSocketNotifier>(minuterie_reveil_, QSocketNotifier::Read);
        connect(notificateur_.get(), &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            // ECANCELED: the clock was set, or the system resumed; the timer must be armed again.
            (void)::read(minuterie_reveil_, &expirations, sizeof expirations);
            armer();
            regarder();
        });
    } else if (minuterie_reveil_ >= 0) {
        ::close(minuterie_reveil_);
        minuterie_reveil_ = -1;
    }
    // Coarse: the system may group this wake-up with others.
    minuterie_.setTimerType(Qt::VeryCoarseTimer);
    minuterie_.setInterval(periode);
    connect(&minuterie_, &QTimer::timeout, this, &SurveillanceHorloge::regarder);
    minuterie_.start();
}

SurveillanceHorloge::~SurveillanceHorloge() {
    // The notifier watches the descriptor, so it goes before the descriptor is closed.
    notificateur_.reset();
    if (minuterie_reveil_ >= 0) {
        ::close(minuterie_reveil_);
    }
}

bool SurveillanceHorloge::armer() {
    // Far away: it only ever ends by being cancelled.
    itimerspec echeance{};
    // An absolute time about a hundred years ahead. The product, 3153600000, exceeds a 32-bit int,
    // so it starts from a time_t.
    echeance.it_value.tv_sec = ::time(nullptr) + std::time_t{100} * 365 * 24 * 3600;
    return ::timerfd_settime(minuterie_reveil_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET,
                             &echeance, nullptr) == 0;
}

void SurveillanceHorloge::repartir() {
    mural_ = lire(CLOCK_REALTIME);
    demarrage_ = lire(CLOCK_BOOTTIME);
    monotone_ = lire(CLOCK_MONOTONIC);
}

void SurveillanceHorloge::regarder() {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    const auto mural = duration_cast<milliseconds>(lire(CLOCK_REALTIME) - mural_);
    const auto demarrage = duration_cast<milliseconds>(lire(CLOCK_BOOTTIME) - demarrage_);
    const auto monotone = duration_cast<milliseconds>(lire(CLOCK_MONOTONIC) - monotone_);
    // Renewed before the callback, so that the same sleep is not counted again at the next look.
    repartir();
    if (sommeil_entre(demarrage, monotone) || sommeil_entre(mural, monotone)) {
        reveil_();
    }
}

} // namespace plateforme
