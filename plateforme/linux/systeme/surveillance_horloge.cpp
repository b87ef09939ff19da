#include "surveillance_horloge.h"

#include <QDateTime>

namespace plateforme {
namespace {

using namespace std::chrono_literals;
constexpr auto periode = 30s;
constexpr auto ecart_sommeil = 60s;

} // namespace

bool sommeil_entre(std::chrono::milliseconds mural, std::chrono::milliseconds monotone) {
    return mural - monotone > ecart_sommeil;
}

SurveillanceHorloge::SurveillanceHorloge(std::function<void()> reveil, QObject* parent)
    : QObject(parent), reveil_(std::move(reveil)) {
    repartir();
    // Coarse: the system may group this wake-up with others.
    minuterie_.setTimerType(Qt::VeryCoarseTimer);
    minuterie_.setInterval(periode);
    connect(&minuterie_, &QTimer::timeout, this, &SurveillanceHorloge::regarder);
    minuterie_.start();
}

void SurveillanceHorloge::repartir() {
    monotone_.start();
    mural_ = QDateTime::currentMSecsSinceEpoch();
}

void SurveillanceHorloge::regarder() {
    const auto mural = std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch() - mural_);
    const auto monotone = std::chrono::milliseconds(monotone_.elapsed());
    repartir();
    if (sommeil_entre(mural, monotone)) {
        reveil_();
    }
}

} // namespace plateforme
