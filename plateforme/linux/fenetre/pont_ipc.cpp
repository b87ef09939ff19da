#include "pont_ipc.h"

#include "logique/pont/origines_coque.h"
#include "moteur_web.h"
#include "systeme/conversions.h"
#include "systeme/fil_principal.h"

#include <QBuffer>
#include <QPointer>
#include <QWebEngineUrlRequestJob>

namespace plateforme {
namespace {

// What the injected script reads: {"ok":true,"valeur":…} or {"ok":false,"erreur":…}.
QByteArray enveloppe(const coque::ReponsePont& reponse) {
    const std::string texte = reponse.succes ? R"({"ok":true,"valeur":)" + reponse.json + "}"
                                             : R"({"ok":false,"erreur":)" + reponse.json + "}";
    return QByteArray::fromStdString(texte);
}

} // namespace

void PontIpc::installer(std::function<void(coque::AppelPont)> gestionnaire) {
    gestionnaire_ = std::move(gestionnaire);
}

void PontIpc::installer_clics(std::function<void(coque::ClicSignale)> gestionnaire) {
    clics_ = std::move(gestionnaire);
}

void PontIpc::clic_signale(QWebEngineUrlRequestJob* requete) {
    const QUrl adresse = requete->requestUrl();
    // Only the witness knows the secret; anything else is dropped unheard.
    const QString chemin = adresse.path(QUrl::FullyEncoded);
    const QString prefixe = QLatin1Char('/') + jeton_clics() + QLatin1Char('/');
    const QString ou = chemin.startsWith(prefixe) ? chemin.mid(prefixe.size()) : QString();
    if (clics_ && requete->requestMethod() == "GET" &&
        (ou == QLatin1String("haut") || ou == QLatin1String("cadre"))) {
        clics_({requete->initiator().toString(QUrl::FullyEncoded).toStdString(),
                QUrl::fromPercentEncoding(adresse.query(QUrl::FullyEncoded).toUtf8()).toStdString(),
                ou == QLatin1String("haut")});
    }
    // Answered only now: the witness waits for it, so the report is in before the navigation.
    requete->fail(QWebEngineUrlRequestJob::RequestDenied);
}

void PontIpc::requestStarted(QWebEngineUrlRequestJob* requete) {
    const QUrl adresse = requete->requestUrl();
    if (adresse.host() == en_qstring(logique::origines_coque::hote_clics)) {
        clic_signale(requete);
        return;
    }
    if (!gestionnaire_ || requete->requestMethod() != "GET" ||
        adresse.host() != en_qstring(logique::origines_coque::hote_ipc)) {
        requete->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    coque::AppelPont appel;
    // The initiator is the calling document's origin: a cross-origin frame shows its own, an
    // opaque one shows "null". Scripts cannot change it.
    appel.origine = requete->initiator().toString(QUrl::FullyEncoded).toStdString();
    appel.commande = en_std(adresse.path(QUrl::FullyDecoded).mid(1));
    appel.arguments =
        QUrl::fromPercentEncoding(adresse.query(QUrl::FullyEncoded).toUtf8()).toStdString();

    // The answer may come later from a worker (set-up runs in the background); the job may be
    // gone by then if the page navigated away.
    QPointer<QWebEngineUrlRequestJob> garde(requete);
    appel.repondre = [garde](const coque::ReponsePont& reponse) {
        sur_fil_principal([garde, reponse] {
            if (!garde) {
                return;
            }
            if (reponse.refuse) {
                garde->fail(QWebEngineUrlRequestJob::RequestDenied);
                return;
            }
            auto* contenu = new QBuffer(garde);
            contenu->setData(enveloppe(reponse));
            contenu->open(QIODevice::ReadOnly);
            garde->reply("application/json", contenu);
        });
    };
    gestionnaire_(std::move(appel));
}

} // namespace plateforme
