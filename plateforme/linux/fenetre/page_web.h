// The web page of the main window: every top-level navigation, a frame's navigation to a call
// link, every new-window request and permission request goes to the core's handlers.
#pragma once

#include "coque/facilites/fenetre_web.h"

#include <QWebEnginePage>

namespace plateforme {

class PageWeb final : public QWebEnginePage {
    Q_OBJECT
public:
    PageWeb(QWebEngineProfile* profil, const coque::GestionnairesFenetre& gestionnaires,
            QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& adresse, NavigationType genre,
                                 bool cadre_principal) override;
    QWebEnginePage* createWindow(WebWindowType genre) override;

private:
    const coque::GestionnairesFenetre& gestionnaires_;
};

} // namespace plateforme
