// The bridge's transport (logique/pont/origines_coque.h): pages call
// <origine_ipc>/<command>?<JSON arguments> through the injected script, and the click witness
// reports <origine_clics>/<secret>/<haut|cadre>?<address>; the engine tells us, for certain,
// which document's origin made each request.
#pragma once

#include "coque/facilites/pont.h"

#include <QWebEngineUrlSchemeHandler>

namespace plateforme {

class PontIpc final : public QWebEngineUrlSchemeHandler, public coque::Pont {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void installer(std::function<void(coque::AppelPont)> gestionnaire) override;
    void installer_clics(std::function<void(coque::ClicSignale)> gestionnaire) override;
    void requestStarted(QWebEngineUrlRequestJob* requete) override;

private:
    void clic_signale(QWebEngineUrlRequestJob* requete);

    std::function<void(coque::AppelPont)> gestionnaire_;
    std::function<void(coque::ClicSignale)> clics_;
};

} // namespace plateforme
