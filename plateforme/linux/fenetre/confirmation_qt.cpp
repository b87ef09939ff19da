#include "confirmation_qt.h"

#include "fenetre_qt.h"
#include "systeme/conversions.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace plateforme {

ConfirmationQt::~ConfirmationQt() {
    delete dialogue_;
}

void ConfirmationQt::confirmer_appel(const logique::TextesConfirmationAppel& textes,
                                     const std::string& numero, std::function<void(bool)> fin) {
    auto* dialogue = new QDialog(fenetre_.widget());
    dialogue->setObjectName(QStringLiteral("confirmation-appel"));
    dialogue->setWindowTitle(en_qstring(textes.titre));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    // Over the window whose page asked: the page cannot be clicked meanwhile.
    dialogue->setWindowModality(Qt::WindowModal);

    auto* question = new QLabel(en_qstring(textes.question), dialogue);
    question->setWordWrap(true);
    question->setTextFormat(Qt::PlainText);
    // The number exactly as it will be dialled, service codes (*, #) included.
    auto* affiche = new QLabel(en_qstring(numero), dialogue);
    affiche->setTextFormat(Qt::PlainText);
    affiche->setAlignment(Qt::AlignCenter);
    auto police = affiche->font();
    police.setPointSizeF(police.pointSizeF() * 1.6);
    police.setBold(true);
    affiche->setFont(police);

    // Cancel on the left, call on the right, each half of the width; cancel takes Enter and
    // Escape, so that only a deliberate choice dials.
    auto* annuler = new QPushButton(en_qstring(textes.annuler), dialogue);
    auto* appeler = new QPushButton(en_qstring(textes.appeler), dialogue);
    annuler->setObjectName(QStringLiteral("annuler"));
    appeler->setObjectName(QStringLiteral("appeler"));
    annuler->setDefault(true);
    appeler->setAutoDefault(false);
    for (auto* bouton : {annuler, appeler}) {
        bouton->setMinimumHeight(40);
        bouton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(annuler, 1);
    boutons->addWidget(appeler, 1);

    auto* disposition = new QVBoxLayout(dialogue);
    disposition->addWidget(question);
    disposition->addWidget(affiche);
    disposition->addLayout(boutons);
    dialogue->setMinimumWidth(420);

    QObject::connect(annuler, &QPushButton::clicked, dialogue, &QDialog::reject);
    QObject::connect(appeler, &QPushButton::clicked, dialogue, &QDialog::accept);
    // finished comes once, for a button, Escape or the window's close button alike.
    QObject::connect(dialogue, &QDialog::finished, dialogue,
                     [fin = std::move(fin)](int resultat) { fin(resultat == QDialog::Accepted); });
    dialogue_ = dialogue;
    dialogue->open();
}

} // namespace plateforme
