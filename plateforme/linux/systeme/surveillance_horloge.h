// A sleep that nobody announced (hibernation does not always send logind's PrepareForSleep):
// the monotonic clock stands still while the system sleeps and the wall clock does not, so a
// look every 30 s that finds the wall clock far ahead of the monotonic one saw the system wake.
// 30 s is the only wake-up this costs.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace plateforme {

// Whether the wall clock ran so far ahead of the monotonic clock between two looks that the
// system must have slept: more than a minute (a clock set back, or adjusted by a few seconds, is
// not a sleep).
[[nodiscard]] bool sommeil_entre(std::chrono::milliseconds mural,
                                 std::chrono::milliseconds monotone);

class SurveillanceHorloge final : public QObject {
public:
    // On the UI thread; `reveil` runs there.
    explicit SurveillanceHorloge(std::function<void()> reveil, QObject* parent = nullptr);
    // Takes the clocks as they are now as the next look's reference (after a wake told otherwise).
    void repartir();

private:
    void regarder();

    std::function<void()> reveil_;
    QTimer minuterie_;
    QElapsedTimer monotone_; // CLOCK_MONOTONIC, which stops during sleep
    qint64 mural_ = 0;       // the wall clock at the last look, ms since 1970
};

} // namespace plateforme
