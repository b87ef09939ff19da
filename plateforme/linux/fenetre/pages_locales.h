// Serves the embedded first-run page at the shell's local origin, from memory.
#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace plateforme {

class PagesLocales final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* requete) override;
};

} // namespace plateforme
