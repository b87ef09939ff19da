#include "fenetre_qt.h"

#include "attention_fenetre.h"
#include "barre_titre.h"
#include "focus_x11.h"
#include "jeton_activation.h"
#include "page_web.h"
#include "systeme/conversions.h"
#include "systeme/fil_principal.h"
#include "systeme_graphique.h"

#include <QCloseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace plateforme {

namespace {

constexpr QSize taille_voulue(1100, 760);
// Before the window manager frames the window its frame is unknown: a title bar and thin
// borders are assumed.
constexpr QMargins cadre_suppose(4, 40, 4, 4);
constexpr int panneau_suppose = 48;

// Sizes the window to what it wants at most and centres it, its frame within the screen's
// available area (without panels and docks).
void placer_dans_l_ecran(QWidget& fenetre, QMargins cadre) {
    const auto* ecran = fenetre.screen();
    if (ecran == nullptr) {
        fenetre.resize(taille_voulue);
        return;
    }
    QRect zone = ecran->availableGeometry();
    // Wayland tells a program nothing of the desktop's panels (GNOME's top bar, KDE's panel):
    // Qt's available area is then the whole screen, and room for one panel is kept.
    if (sur_wayland() && zone == ecran->geometry()) {
        zone.setHeight(zone.height() - panneau_suppose);
    }
    zone = zone.marginsRemoved(cadre);
    QRect geometrie(QPoint(),
                    taille_voulue.boundedTo(zone.size()).expandedTo(fenetre.minimumSize()));
    geometrie.moveCenter(zone.center());
    geometrie.moveTopLeft(
        QPoint(std::max(geometrie.left(), zone.left()), std::max(geometrie.top(), zone.top())));
    fenetre.setGeometry(geometrie);
}

} // namespace

// The window refuses to close: the core hides it instead, and the phone keeps running.
class FenetrePrincipale final : public QWidget {
public:
    FenetrePrincipale(QWebEngineProfile* profil, const coque::GestionnairesFenetre& gestionnaires)
        : gestionnaires_(gestionnaires) {
        vue_ = new QWebEngineView(this);
        vue_->setPage(new PageWeb(profil, gestionnaires, vue_));
        auto* disposition = new QVBoxLayout(this);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->setSpacing(0);
        if (barre_titre_propre()) {
            setWindowFlag(Qt::FramelessWindowHint);
            disposition->addWidget(new BarreTitre(*this));
        }
        disposition->addWidget(vue_);
        QObject::connect(vue_, &QWebEngineView::titleChanged, vue_, [this](const QString& titre) {
            gestionnaires_.titre_document(titre.toStdString());
        });
    }
    [[nodiscard]] QWebEngineView& vue() { return *vue_; }

    // Set when the window leaves the minimised state, for the activation that follows.
    bool restauree = false;

    // Minimised as far as we know. Wayland tells a client nothing of that state, and Qt 6.4
    // forgets at once that it asked for it: we remember it until the window is active again.
    [[nodiscard]] bool minimisee() const { return isMinimized() || minimisee_wayland_; }
    void oublier_minimisation() { minimisee_wayland_ = false; }

protected:
    void closeEvent(QCloseEvent* evenement) override {
        evenement->ignore();
        gestionnaires_.fermeture_demandee();
    }

    void changeEvent(QEvent* evenement) override {
        // Minimising an inactive window by a click on its title bar activates it too, and the
        // compositor may tell that activation after the minimisation: only an activation that
        // follows a loss of the focus after the minimisation tells the window was restored.
        if (evenement->type() == QEvent::WindowStateChange && isMinimized() && sur_wayland()) {
            minimisee_wayland_ = true;
            desactivee_depuis_ = false;
        } else if (evenement->type() == QEvent::ActivationChange && minimisee_wayland_) {
            if (!isActiveWindow()) {
                desactivee_depuis_ = true;
            } else if (desactivee_depuis_) {
                minimisee_wayland_ = false;
            }
        }
        QWidget::changeEvent(evenement);
    }

    void showEvent(QShowEvent* evenement) override {
        QWidget::showEvent(evenement);
        if (!cadre_verifie_ && windowHandle() != nullptr) {
            cadre_verifie_ = true;
            ajuster_au_premier_affichage();
            // Without a system frame (barre_titre_propre, in the constructor) the edges are ours.
            if (windowFlags().testFlag(Qt::FramelessWindowHint)) {
                bords_redimensionnables(*this);
            }
        }
    }

private:
    // Once the window manager has framed the window, its real frame replaces the estimate.
    void ajuster_au_premier_affichage() {
        class PremierAffichage final : public QObject {
        public:
            explicit PremierAffichage(FenetrePrincipale& fenetre)
                : QObject(&fenetre), fenetre_(fenetre) {}
            bool eventFilter(QObject* objet, QEvent* evenement) override {
                auto* natif = static_cast<QWindow*>(objet);
                if (evenement->type() == QEvent::Expose && natif->isExposed()) {
                    natif->removeEventFilter(this);
                    QTimer::singleShot(0, &fenetre_, [f = &fenetre_] {
                        const auto* ecran = f->screen();
                        if (ecran != nullptr &&
                            !ecran->availableGeometry().contains(f->frameGeometry())) {
                            placer_dans_l_ecran(*f, f->windowHandle()->frameMargins());
                        }
                    });
                    deleteLater();
                }
                return false;
            }

        private:
            FenetrePrincipale& fenetre_;
        };
        windowHandle()->installEventFilter(new PremierAffichage(*this));
    }

    const coque::GestionnairesFenetre& gestionnaires_;
    QWebEngineView* vue_;
    bool cadre_verifie_ = false;
    bool minimisee_wayland_ = false;
    bool desactivee_depuis_ = false; // the focus lost since the minimisation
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
    fenetre_->setMinimumSize(380, 560);
    placer_dans_l_ecran(*fenetre_, cadre_suppose);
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
    if (fenetre_->minimisee()) {
        restaurer_fenetre(*fenetre_);
        fenetre_->oublier_minimisation();
        fenetre_->restauree = true;
    }
    return succes;
}

coque::ResultatFenetre FenetreQt::focaliser() {
    if (!fenetre_) {
        return absente();
    }
    if (std::exchange(fenetre_->restauree, false)) {
        // Without the user's token (a call ringing) the window, now shown, asks for attention:
        // what a refused activation would have led to, without the refusal.
        if (!activer_fenetre_restauree(*fenetre_)) {
            plateforme::demander_attention(*fenetre_);
        }
        return succes;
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
    return fenetre_->minimisee();
}

std::expected<bool, std::string> FenetreQt::a_le_focus() const {
    if (!fenetre_) {
        return std::unexpected(std::string("fenêtre absente"));
    }
    if (auto* fenetre_native = fenetre_->windowHandle(); fenetre_native != nullptr) {
        if (const auto active = active_selon_gestionnaire(*fenetre_native)) {
            return *active;
        }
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
