// The main window: a top-level widget hosting one web view. Every call is made on the UI thread
// (existe() excepted), as the interface says.
#pragma once

#include "coque/facilites/fenetre_web.h"

#include <QIcon>
#include <QObject>
#include <atomic>
#include <memory>

class QWebEngineProfile;
class QWidget;

namespace plateforme {

class FenetrePrincipale;

class FenetreQt final : public QObject, public coque::FenetreWeb {
    Q_OBJECT
public:
    FenetreQt(QWebEngineProfile* profil, QIcon icone);
    ~FenetreQt() override;

    coque::ResultatFenetre creer(const coque::DescriptionFenetre& description,
                                 coque::GestionnairesFenetre gestionnaires) override;
    bool existe() const override { return existe_; }
    coque::ResultatFenetre montrer() override;
    coque::ResultatFenetre cacher() override;
    coque::ResultatFenetre minimiser() override;
    coque::ResultatFenetre restaurer() override;
    coque::ResultatFenetre focaliser() override;
    std::expected<bool, std::string> est_visible() const override;
    std::expected<bool, std::string> est_minimisee() const override;
    std::expected<bool, std::string> a_le_focus() const override;
    coque::ResultatFenetre demander_attention() override;
    coque::ResultatFenetre annuler_attention() override;
    coque::ResultatFenetre definir_titre(const std::string& titre) override;
    coque::ResultatFenetre naviguer(const std::string& adresse) override;
    coque::ResultatFenetre recharger() override;
    std::expected<std::string, std::string> adresse_courante() const override;
    void evaluer_script(const std::string& script,
                        std::function<void(coque::ResultatFenetre)> fin) override;

    // The top-level widget, once created: the parent of the program's own questions.
    [[nodiscard]] QWidget* widget() const;

private:
    QWebEngineProfile* profil_;
    QIcon icone_;
    coque::GestionnairesFenetre gestionnaires_;
    std::unique_ptr<FenetrePrincipale> fenetre_;
    std::atomic<bool> existe_{false};
};

} // namespace plateforme
