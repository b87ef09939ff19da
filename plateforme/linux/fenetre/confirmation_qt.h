// The program's own questions: a Qt dialog over the main window, which web content can neither
// draw nor answer.
#pragma once

#include "coque/facilites/confirmation.h"

#include <QObject>
#include <QPointer>

class QDialog;

namespace plateforme {

class FenetreQt;

class ConfirmationQt final : public QObject, public coque::Confirmation {
    Q_OBJECT
public:
    explicit ConfirmationQt(const FenetreQt& fenetre) : fenetre_(fenetre) {}
    ~ConfirmationQt() override;

    void confirmer_appel(const logique::TextesConfirmationAppel& textes, const std::string& numero,
                         std::function<void(bool)> fin) override;

private:
    const FenetreQt& fenetre_;
    QPointer<QDialog> dialogue_;
};

} // namespace plateforme
