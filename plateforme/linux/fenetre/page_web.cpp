#include "page_web.h"

#include "moteur_web.h"
#include "permissions_qt.h"

#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScriptCollection>

namespace plateforme {
namespace {

// Chromium's net::ERR_TIMED_OUT, the one network failure among its internal errors.
constexpr int erreur_delai_depasse = -7;

// Failures of the way to the server, as opposed to an answer that is an error or a load that
// the shell itself stopped (a refused navigation ends as an internal error).
bool echec_reseau(const QWebEngineLoadingInfo& info) {
    switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::ConnectionErrorDomain: // refused, reset, unresolved, timed out, TLS
    case QWebEngineLoadingInfo::DnsErrorDomain:
    case QWebEngineLoadingInfo::CertificateErrorDomain:
        return true;
    case QWebEngineLoadingInfo::InternalErrorDomain:
        return info.errorCode() == erreur_delai_depasse;
    default:
        return false;
    }
}

std::string raison_arret(QWebEnginePage::RenderProcessTerminationStatus statut) {
    switch (statut) {
    case QWebEnginePage::CrashedTerminationStatus:
        return "plantage";
    case QWebEnginePage::KilledTerminationStatus:
        return "processus tué";
    default:
        return "fin anormale";
    }
}

} // namespace

PageWeb::PageWeb(QWebEngineProfile* profil, const coque::GestionnairesFenetre& gestionnaires,
                 QObject* parent)
    : QWebEnginePage(profil, parent), gestionnaires_(gestionnaires) {
    scripts().insert(script_pont());
    scripts().insert(script_clics());
    connect(this, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& demande) {
                // A script alone could dial or open browser tabs at will: only what the user
                // clicked goes on. Not calling openIn() declines the window: the shell never
                // opens a second one.
                if (!demande.isUserInitiated()) {
                    return;
                }
                gestionnaires_.nouvelle_fenetre(
                    demande.requestedUrl().toString(QUrl::FullyEncoded).toStdString());
            });
    repondre_permissions(*this, [this](const QUrl& origine, const std::vector<std::string>& noms) {
        const auto texte = origine.toString(QUrl::FullyEncoded).toStdString();
        bool accordee = true;
        for (const auto& nom : noms) {
            accordee = accordee && gestionnaires_.permission(texte, nom);
        }
        return accordee;
    });
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        const auto adresse = info.url().toString(QUrl::FullyEncoded).toStdString();
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus &&
            gestionnaires_.chargement_commence) {
            gestionnaires_.chargement_commence(adresse);
        } else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus &&
                   gestionnaires_.chargement_reussi) {
            gestionnaires_.chargement_reussi(adresse);
        } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && echec_reseau(info) &&
                   gestionnaires_.chargement_impossible) {
            gestionnaires_.chargement_impossible(adresse);
        }
    });
    // Without this the view stays blank after the content process dies, softphone gone.
    connect(this, &QWebEnginePage::renderProcessTerminated, this,
            [this](RenderProcessTerminationStatus statut, int) {
                if (statut != NormalTerminationStatus && gestionnaires_.contenu_arrete) {
                    gestionnaires_.contenu_arrete(raison_arret(statut));
                }
            });
}

bool PageWeb::acceptNavigationRequest(const QUrl& adresse, NavigationType genre,
                                      bool cadre_principal) {
    // The engine calls a link, a script's assignment to location and a form alike: only the
    // click witness tells a click (clics.js), and only a redirect is told apart here.
    coque::DemandeNavigation demande{adresse.toString(QUrl::FullyEncoded).toStdString(),
                                     cadre_principal, genre == NavigationTypeRedirect};
    if (!cadre_principal) {
        // Frames belong to the page that embeds them, but may load only what the engine loads
        // itself: accepting another scheme would hand it to the desktop's default program. A
        // call link the user clicked in a frame goes to the core, which asks before dialling.
        static const QStringList schemas_moteur{QStringLiteral("http"), QStringLiteral("https"),
                                                QStringLiteral("about"), QStringLiteral("data"),
                                                QStringLiteral("blob")};
        static const QStringList schemas_appel{QStringLiteral("tel"), QStringLiteral("callto")};
        if (schemas_appel.contains(adresse.scheme())) {
            return gestionnaires_.navigation(demande);
        }
        return schemas_moteur.contains(adresse.scheme());
    }
    return gestionnaires_.navigation(demande);
}

QWebEnginePage* PageWeb::createWindow(WebWindowType) {
    return nullptr;
}

} // namespace plateforme
