#include "coque/journal.h"

#include "logique/texte/texte_journal.h"

#include <QFile>
#include <string>

namespace coque {

void Journal::journaliser(std::string_view texte) const noexcept {
    try {
        // The time is the moment of the call, taken before any file work.
        std::string ligne = std::to_string(horloge_.secondes_unix());
        ligne += ' ';
        // One message, one line, whatever outside text it quotes.
        ligne += logique::ligne_journal(texte);
        ligne += '\n';

        const auto dossier = dossiers_.donnees_locales();
        if (!dossier) {
            return;
        }
        const auto dossier_journal = *dossier / "logs";
        std::error_code ignoree;
        std::filesystem::create_directories(dossier_journal, ignoree);
        const auto chemin = dossier_journal / "bureau.log";

        const auto taille = std::filesystem::file_size(chemin, ignoree);
        const bool vider = !ignoree && taille > taille_max_journal;
        QFile fichier(QString::fromStdString(chemin.string()));
        // Unbuffered append: one write(2) on an O_APPEND descriptor, so lines of concurrent
        // callers never mix.
        const auto mode = QIODevice::WriteOnly | QIODevice::Unbuffered |
                          (vider ? QIODevice::Truncate : QIODevice::Append);
        if (!fichier.open(mode)) {
            return;
        }
        fichier.write(ligne.data(), static_cast<qint64>(ligne.size()));
    } catch (...) {
        // Logging must never disturb the program.
    }
}

} // namespace coque
