/*
 * Follows the system's reachability and calls back on each change to Online from another state.
 * Without a backend the constructor returns early and nothing is connected.
 */
#include "surveillance_reseau.h"

namespace plateforme {

SurveillanceReseau::SurveillanceReseau(std::function<void()> retrouve, QObject* parent)
    : QObject(parent), retrouve_(std::move(retrouve)) {
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        return;
    }
    auto* information = QNetworkInformation::instance();
    derniere_ = information->reachability();
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability atteinte) {
                // Unknown to Online counts as a return too; Online reported twice in a row does
                // not.
                const bool revenu = atteinte == QNetworkInformation::Reachability::Online &&
                                    derniere_ != QNetworkInformation::Reachability::Online;
                derniere_ = atteinte;
                if (revenu) {
                    retrouve_();
                }
            });
}

} // namespace plateforme
