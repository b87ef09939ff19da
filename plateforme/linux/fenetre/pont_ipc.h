// The bridge's transport: pages call coque-ipc://pont/<command>?<JSON arguments> through the
// injected script; the engine tells us, for certain, which document's origin made each request.
#pragma once

#include "coque/facilites/pont.h"

#include <QWebEngineUrlSchemeHandler>

namespace plateforme {

class PontIpc final : public QWebEngineUrlSchemeHandler, public coque::Pont {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void installer(std::function<void(coque::AppelPont)> gestionnaire) override;
    void requestStarted(QWebEngineUrlRequestJob* requete) override;

private:
    std::function<void(coque::AppelPont)> gestionnaire_;
};

} // namespace plateforme
