// A sleep that nobody announced (hibernation does not always send logind's PrepareForSleep).
// The monotonic clock stands still while the system sleeps; the boot clock and the wall clock do
// not. The kernel wakes a real-time timer armed with TFD_TIMER_CANCEL_ON_SET at every resume, as
// it does when the clock is set, so a resume is seen at once; a look every 30 s (coarse, the one
// wake-up this costs) still compares the clocks for a jump that comes with no such notice. More
// than a minute gained over the monotonic clock, by either clock, is a sleep; a clock set back,
// or adjusted by seconds, is not.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

namespace plateforme {

// Whether a clock (the boot clock or the wall clock) ran so far ahead of the monotonic clock
// between two looks that the system must have slept: more than a minute.
[[nodiscard]] bool sommeil_entre(std::chrono::milliseconds horloge,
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
    int minuterie_reveil_ = -1; // the timerfd, or -1 where the kernel gives none
    std::unique_ptr<QSocketNotifier> notificateur_;
    QTimer minuterie_;
    std::chrono::nanoseconds mural_{};     // CLOCK_REALTIME at the last look
    std::chrono::nanoseconds demarrage_{}; // CLOCK_BOOTTIME at the last look, counts sleep
    std::chrono::nanoseconds monotone_{};  // CLOCK_MONOTONIC at the last look, does not
};

} // namespace plateforme
