// The system's word on the network: the core hears when it comes back, so that a portal out of
// reach is tried again at once rather than at its next timed attempt.
#pragma once

#include <QNetworkInformation>
#include <QObject>
#include <functional>

namespace plateforme {

class SurveillanceReseau final : public QObject {
    Q_OBJECT
public:
    // On the UI thread. Without a reachability backend (no NetworkManager, no GLib network
    // monitor) nothing is ever reported and the timed attempts go on alone.
    explicit SurveillanceReseau(std::function<void()> retrouve, QObject* parent = nullptr);

private:
    std::function<void()> retrouve_;
    QNetworkInformation::Reachability derniere_ = QNetworkInformation::Reachability::Unknown;
};

} // namespace plateforme
