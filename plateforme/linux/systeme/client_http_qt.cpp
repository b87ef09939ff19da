#include "client_http_qt.h"

#include "conversions.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace plateforme {
namespace {

// What a download to a file may hold in memory at once: the network is read as the file is
// written, no faster.
constexpr qint64 tampon_fichier = qint64{1024} * 1024;

using Fin = std::function<void(std::expected<coque::ReponseHttp, coque::ErreurHttp>)>;

// One request from start to end: every ending (answer, error, time limit, size limit) goes
// through terminer(), which answers once and frees everything.
class Echange final : public QObject {
public:
    Echange(coque::RequeteHttp requete, Fin fin, QObject* parent)
        : QObject(parent), requete_(std::move(requete)), fin_(std::move(fin)),
          gestionnaire_(new QNetworkAccessManager(this)) {}

    void demarrer() {
        if (requete_.fichier) {
            fichier_.setFileName(en_qstring(requete_.fichier->string()));
            // Owner-only and new: never another file someone left in our place.
            if (!fichier_.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                noter_raison("cannot create " + requete_.fichier->string() + ": " +
                             fichier_.errorString().toStdString());
                QMetaObject::invokeMethod(
                    this, [this] { terminer(); }, Qt::QueuedConnection);
                return;
            }
        }
        envoyer(QUrl(en_qstring(requete_.adresse), QUrl::StrictMode));
        // A total limit, redirections included: a server dripping one byte a second must not
        // keep us waiting.
        QTimer::singleShot(requete_.limite, this, [this] {
            noter_raison("no complete answer within " +
                         std::to_string(requete_.limite.count() / 1000) + " s");
            terminer();
        });
    }

    // `interrompre`: the program is leaving; the request ends as interrupted, whatever came.
    void terminer(bool interrompre = false) {
        if (termine_) {
            return;
        }
        termine_ = true;
        noter_raison("request ended");
        if (interrompre) {
            fin_(std::unexpected(coque::ErreurHttp{"the program is ending", true}));
        } else if (!reponse_obtenue_) {
            fin_(std::unexpected(coque::ErreurHttp{raison_}));
        } else {
            if (complet_ && !trop_grand_ && fichier_ecrit()) {
                resultat_.corps = requete_.fichier ? std::string() : corps_.toStdString();
            } else {
                resultat_.erreur_corps = raison_;
            }
            fin_(std::move(resultat_));
        }
        if (reponse_ != nullptr) {
            reponse_->abort();
        }
        fichier_.close();
        deleteLater();
    }

private:
    // The file, when there is one, holds the whole body.
    bool fichier_ecrit() {
        if (!requete_.fichier) {
            return true;
        }
        if (!fichier_.flush()) {
            noter_raison("cannot write " + requete_.fichier->string() + ": " +
                         fichier_.errorString().toStdString());
            return false;
        }
        return true;
    }

    void envoyer(const QUrl& adresse) {
        QNetworkRequest demande(adresse);
        // Redirections are followed here, one by one, when the request allows them.
        demande.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        demande.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        demande.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        demande.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        // One protocol less to trust: the few small requests gain nothing from HTTP/2.
        demande.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        for (const auto& [nom, valeur] : requete_.entetes) {
            demande.setRawHeader(QByteArray::fromStdString(nom), QByteArray::fromStdString(valeur));
        }
        reponse_ = gestionnaire_->get(demande);
        if (requete_.fichier) {
            reponse_->setReadBufferSize(tampon_fichier);
        }
        connect(reponse_, &QNetworkReply::metaDataChanged, this, [this] { entetes_recus(); });
        connect(reponse_, &QNetworkReply::readyRead, this, [this] { lire(); });
        connect(reponse_, &QNetworkReply::finished, this, [this] { fini(); });
    }

    // A redirection answered, the request allowing some: true when the next address is asked,
    // or the request has ended (too many, not https).
    bool suivre_redirection() {
        constexpr int statuts[] = {301, 302, 303, 307, 308};
        if (requete_.redirections_max == 0 || !reponse_obtenue_ ||
            std::ranges::find(statuts, resultat_.statut) == std::end(statuts) ||
            !reponse_->hasRawHeader("Location")) {
            return false;
        }
        // From here on the answer awaited is the next one: this one is no response at all.
        reponse_obtenue_ = false;
        if (redirections_ == requete_.redirections_max) {
            noter_raison("more than " + std::to_string(requete_.redirections_max) +
                         " redirections");
            terminer();
            return true;
        }
        const QUrl cible = reponse_->url().resolved(
            QUrl::fromEncoded(reponse_->rawHeader("Location"), QUrl::StrictMode));
        if (!cible.isValid() || cible.scheme() != QStringLiteral("https")) {
            noter_raison("redirection to a non-https address refused");
            terminer();
            return true;
        }
        ++redirections_;
        disconnect(reponse_, nullptr, this, nullptr);
        reponse_->deleteLater();
        resultat_ = {};
        corps_.clear();
        recus_ = 0;
        if (requete_.fichier && !fichier_.resize(0)) {
            noter_raison("cannot write " + requete_.fichier->string());
            terminer();
            return true;
        }
        envoyer(cible);
        return true;
    }

    void entetes_recus() {
        const QVariant statut = reponse_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statut.isValid() || reponse_obtenue_) {
            return;
        }
        reponse_obtenue_ = true;
        resultat_.statut = statut.toInt();
        if (reponse_->hasRawHeader("Content-Type")) {
            resultat_.type_contenu = reponse_->rawHeader("Content-Type").toStdString();
        }
    }

    void lire() {
        if (termine_) {
            return;
        }
        entetes_recus();
        const QByteArray morceau = reponse_->readAll();
        recus_ += static_cast<std::uint64_t>(morceau.size());
        if (requete_.taille_max != 0 && recus_ > requete_.taille_max) {
            trop_grand_ = true;
            noter_raison("body larger than " + std::to_string(requete_.taille_max) + " bytes");
            terminer();
            return;
        }
        if (!requete_.fichier) {
            corps_ += morceau;
        } else if (fichier_.write(morceau) != morceau.size()) {
            noter_raison("cannot write " + requete_.fichier->string() + ": " +
                         fichier_.errorString().toStdString());
            terminer();
        }
    }

    void fini() {
        lire();
        if (termine_ || suivre_redirection()) {
            return;
        }
        // An HTTP error status still delivers its whole body; a broken transfer does not.
        const int erreur = reponse_->error();
        complet_ = erreur == QNetworkReply::NoError ||
                   (reponse_obtenue_ && ((erreur >= QNetworkReply::ContentAccessDenied &&
                                          erreur <= QNetworkReply::UnknownContentError) ||
                                         (erreur >= QNetworkReply::InternalServerError &&
                                          erreur <= QNetworkReply::UnknownServerError)));
        if (!complet_) {
            noter_raison(reponse_->errorString().toStdString());
        }
        terminer();
    }

    // The first reason given is the one reported.
    void noter_raison(std::string raison) {
        if (raison_.empty()) {
            raison_ = std::move(raison);
        }
    }

    coque::RequeteHttp requete_;
    Fin fin_;
    QNetworkAccessManager* gestionnaire_;
    QNetworkReply* reponse_ = nullptr;
    coque::ReponseHttp resultat_;
    QByteArray corps_;
    QFile fichier_;
    std::uint64_t recus_ = 0;
    bool reponse_obtenue_ = false;
    bool complet_ = false;
    bool trop_grand_ = false;
    bool termine_ = false;
    int redirections_ = 0;
    std::string raison_;
};

} // namespace

ClientHttpQt::ClientHttpQt() : requetes_(new QObject) {
    fil_.setObjectName(QStringLiteral("reseau"));
    requetes_->moveToThread(&fil_);
    QObject::connect(&fil_, &QThread::finished, requetes_, &QObject::deleteLater);
    fil_.start();
}

ClientHttpQt::~ClientHttpQt() {
    arreter();
    fil_.quit();
    fil_.wait();
}

void ClientHttpQt::obtenir(coque::RequeteHttp requete, Fin fin) {
    QMetaObject::invokeMethod(
        requetes_,
        [this, requete = std::move(requete), fin = std::move(fin)]() mutable {
            // The thread runs until destruction: a request after arreter() is answered here.
            if (arrete_.load()) {
                fin(std::unexpected(coque::ErreurHttp{"the program is ending", true}));
                return;
            }
            (new Echange(std::move(requete), std::move(fin), requetes_))->demarrer();
        },
        Qt::QueuedConnection);
}

void ClientHttpQt::arreter() {
    arrete_.store(true);
    QMetaObject::invokeMethod(
        requetes_,
        [this] {
            for (QObject* enfant : requetes_->children()) {
                if (auto* echange = dynamic_cast<Echange*>(enfant)) {
                    echange->terminer(true);
                }
            }
        },
        Qt::BlockingQueuedConnection);
}

} // namespace plateforme
