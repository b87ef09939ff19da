// A sleep that nobody announced (hibernation does not always send logind's PrepareForSleep).
// The kernel wakes a real-time timer armed with TFD_TIMER_CANCEL_ON_SET at every resume, as it
// does when the clock is set, so the watch costs no wake-up while the system runs; then the time
// the boot clock gained over the monotonic one (which stands still during sleep) tells a sleep
// from a clock set. Where such a timer cannot be had, the clocks are compared every 30 s.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

namespace plateforme {

// Whether the boot clock ran so far ahead of the monotonic clock between two looks that the
// system must have slept: more than a minute.
[[nodiscard]] bool sommeil_entre(std::chrono::milliseconds demarrage,
                                 std::chrono::milliseconds monotone);

class SurveillanceHorloge final : public QObject {
public:
    // On the UI thread; `reveil` runs there.
    explicit SurveillanceHorloge(std::function<void()> reveil, QObject* parent = nullptr);
    ~SurveillanceHorloge() override;
    SurveillanceHorloge(const SurveillanceHorloge&) = delete;
    SurveillanceHorloge& operator=(const SurveillanceHorloge&) = delete;
    // Takes the clocks as they are now as the next look's reference (after a wake told otherwise).
    void repartir();

private:
    bool armer();
    void regarder();

    std::function<void()> reveil_;
    int minuterie_reveil_ = -1; // the timerfd, or -1 when the 30 s look runs instead
    std::unique_ptr<QSocketNotifier> notificateur_;
    QTimer minuterie_;
    std::chrono::nanoseconds demarrage_{}; // CLOCK_BOOTTIME at the last look, counts sleep
    std::chrono::nanoseconds monotone_{};  // CLOCK_MONOTONIC at the last look, does not
};

} // namespace plateforme
