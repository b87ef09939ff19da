#include "fenetre_qt.h"

#include "attention_fenetre.h"
#include "jeton_activation.h"
#include "page_web.h"
#include "systeme/conversions.h"
#include "systeme/fil_principal.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace plateforme {

// The window refuses to close: the core hides it instead, and the phone keeps running.
class FenetrePrincipale final : public QWidget {
public:
    FenetrePrincipale(QWebEngineProfile* profil, const coque::GestionnairesFenetre& gestionnaires)
        : gestionnaires_(gestionnaires) {
        vue_ = new QWebEngineView(this);
        vue_->setPage(new PageWeb(profil, gestionnaires, vue_));
        auto* disposition = new QVBoxLayout(this);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->addWidget(vue_);
        QObject::connect(vue_, &QWebEngineView::titleChanged, vue_, [this](const QString& titre) {
            gestionnaires_.titre_document(titre.toStdString());
        });
    }
    [[nodiscard]] QWebEngineView& vue() { return *vue_; }

protected:
    void closeEvent(QCloseEvent* evenement) override {
        evenement->ignore();
        gestionnaires_.fermeture_demandee();
    }

private:
    const coque::GestionnairesFenetre& gestionnaires_;
    QWebEngineView* vue_;
};

namespace {

const coque::ResultatFenetre succes{};

coque::ResultatFenetre absente() {
    return std::unexpected(std::string("fenêtre absente"));
}

} // namespace

FenetreQt::FenetreQt(QWebEngineProfile* profil, QIcon icone)
    : profil_(profil), icone_(std::move(icone)) {}

FenetreQt::~FenetreQt() = default;

coque::ResultatFenetre FenetreQt::creer(const coque::DescriptionFenetre& description,
                                        coque::GestionnairesFenetre gestionnaires) {
    if (fenetre_) {
        return std::unexpected(std::string("fenêtre déjà créée"));
    }
    gestionnaires_ = std::move(gestionnaires);
    fenetre_ = std::make_unique<FenetrePrincipale>(profil_, gestionnaires_);
    fenetre_->setObjectName(QStringLiteral("principal"));
    fenetre_->setWindowTitle(en_qstring(description.titre));
    fenetre_->setWindowIcon(icone_);
    fenetre_->resize(1100, 760);
    fenetre_->setMinimumSize(380, 560);
    // The page loads and runs whether or not the window is shown.
    fenetre_->vue().load(QUrl(en_qstring(description.adresse)));
    if (description.visible) {
        fenetre_->show();
        activer_au_premier_affichage(*fenetre_);
    }
    existe_ = true;
    return succes;
}

coque::ResultatFenetre FenetreQt::montrer() {
    if (!fenetre_) {
        return absente();
    }
    fenetre_->show();
    return succes;
}

coque::ResultatFenetre FenetreQt::cacher() {
    if (!fenetre_) {
        return absente();
    }
    fenetre_->hide();
    return succes;
}

coque::ResultatFenetre FenetreQt::minimiser() {
    if (!fenetre_) {
        return absente();
    }
    fenetre_->showMinimized();
    return succes;
}

coque::ResultatFenetre FenetreQt::restaurer() {
    if (!fenetre_) {
        return absente();
    }
    if (fenetre_->isMinimized()) {
        fenetre_->setWindowState(fenetre_->windowState() & ~Qt::WindowMinimized);
    }
    return succes;
}

coque::ResultatFenetre FenetreQt::focaliser() {
    if (!fenetre_) {
        return absente();
    }
    activer_fenetre(*fenetre_);
    return succes;
}

std::expected<bool, std::string> FenetreQt::est_visible() const {
    if (!fenetre_) {
        return std::unexpected(std::string("fenêtre absente"));
    }
    return fenetre_->isVisible();
}

std::expected<bool, std::string> FenetreQt::est_minimisee() const {
    if (!fenetre_) {
        return std::unexpected(std::string("fenêtre absente"));
    }
    return fenetre_->isMinimized();
}

std::expected<bool, std::string> FenetreQt::a_le_focus() const {
    if (!fenetre_) {
        return std::unexpected(std::string("fenêtre absente"));
    }
    return fenetre_->isActiveWindow();
}

coque::ResultatFenetre FenetreQt::demander_attention() {
    if (!fenetre_) {
        return absente();
    }
    plateforme::demander_attention(*fenetre_);
    return succes;
}

coque::ResultatFenetre FenetreQt::annuler_attention() {
    if (!fenetre_) {
        return absente();
    }
    plateforme::annuler_attention(*fenetre_);
    return succes;
}

coque::ResultatFenetre FenetreQt::definir_titre(const std::string& titre) {
    if (!fenetre_) {
        return absente();
    }
    fenetre_->setWindowTitle(en_qstring(titre));
    return succes;
}

coque::ResultatFenetre FenetreQt::naviguer(const std::string& adresse) {
    if (!fenetre_) {
        return succes; // nothing to load into
    }
    const QUrl url(en_qstring(adresse), QUrl::StrictMode);
    if (!url.isValid()) {
        return std::unexpected(url.errorString().toStdString());
    }
    fenetre_->vue().load(url);
    return succes;
}

coque::ResultatFenetre FenetreQt::recharger() {
    if (!fenetre_) {
        return absente();
    }
    fenetre_->vue().reload();
    return succes;
}

QWidget* FenetreQt::widget() const {
    return fenetre_.get();
}

std::expected<std::string, std::string> FenetreQt::adresse_courante() const {
    if (!fenetre_) {
        return std::unexpected(std::string("fenêtre absente"));
    }
    return fenetre_->vue().url().toString(QUrl::FullyEncoded).toStdString();
}

void FenetreQt::evaluer_script(const std::string& script,
                               std::function<void(coque::ResultatFenetre)> fin) {
    // runJavaScript has no error callback: a throw only shows on the console, so the script
    // reports its own outcome.
    const QString enveloppe =
        QStringLiteral("(() => { try { %1; return ''; } catch (e) { return 'erreur : ' + e; } })()")
            .arg(en_qstring(script));
    sur_fil_principal(
        [this, enveloppe, fin = std::move(fin)] {
            if (!fenetre_) {
                fin(absente());
                return;
            }
            fenetre_->vue().page()->runJavaScript(enveloppe, [fin](const QVariant& retour) {
                const QString texte = retour.toString();
                if (!retour.isValid() || texte.isEmpty()) {
                    fin(retour.isValid() ? succes
                                         : coque::ResultatFenetre(std::unexpected(
                                               std::string("le script n'a pas été exécuté"))));
                    return;
                }
                fin(std::unexpected(texte.toStdString()));
            });
        },
        this);
}

} // namespace plateforme
