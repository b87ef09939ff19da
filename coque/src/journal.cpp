#include "coque/journal.h"

#include <QFile>
#include <string>

namespace coque {
namespace {

namespace fs = std::filesystem;

constexpr auto autres = fs::perms::group_all | fs::perms::others_all;

// Creates the missing folders of `dossier` for the user alone, and narrows `dossier` itself when
// others may enter it. Failures are ignored: opening the file then fails if the folder is missing.
void preparer_dossier(const fs::path& dossier) {
    std::error_code ignoree;
    if (fs::is_directory(dossier, ignoree)) {
        return;
    }
    if (dossier.has_parent_path() && dossier.parent_path() != dossier) {
        preparer_dossier(dossier.parent_path());
    }
    if (fs::create_directory(dossier, ignoree)) {
        fs::permissions(dossier, fs::perms::owner_all, ignoree);
    }
}

void resserrer(const fs::path& chemin, fs::perms voulus) {
    std::error_code ignoree;
    const auto etat = fs::symlink_status(chemin, ignoree);
    if (!ignoree && !fs::is_symlink(etat) && (etat.permissions() & autres) != fs::perms::none) {
        fs::permissions(chemin, voulus, ignoree);
    }
}

} // namespace

Journal::~Journal() {
    try {
        const auto comptes = fusion_.modifier([](logique::FusionJournal& f) { return f.vider(); });
        ecrire_lignes(horloge_.secondes_unix(), comptes);
    } catch (...) {
        // Logging must never disturb the program.
    }
}

void Journal::journaliser(std::string_view texte) const noexcept {
    ecrire({}, texte);
}

void Journal::journaliser_exterieur(std::string_view genre, std::string_view texte) const noexcept {
    ecrire(genre, texte);
}

void Journal::ecrire(std::string_view genre, std::string_view texte) const noexcept {
    try {
        // The time is the moment of the call, taken before any file work.
        const auto secondes = horloge_.secondes_unix();
        const auto messages = fusion_.modifier([&](logique::FusionJournal& f) {
            return f.recevoir(genre, std::string(texte), secondes);
        });
        ecrire_lignes(secondes, messages);
    } catch (...) {
        // Logging must never disturb the program.
    }
}

void Journal::ecrire_lignes(std::int64_t secondes, const std::vector<std::string>& messages) const {
    if (messages.empty()) {
        return;
    }
    std::string lignes;
    for (const auto& message : messages) {
        lignes += std::to_string(secondes);
        lignes += ' ';
        // One message, one line, whatever outside text it quotes.
        lignes += logique::ligne_journal(message);
        lignes += '\n';
    }

    const auto dossier = dossiers_.donnees_locales();
    if (!dossier) {
        return;
    }
    const auto dossier_journal = *dossier / "logs";
    preparer_dossier(dossier_journal);
    resserrer(dossier_journal, fs::perms::owner_all);
    const auto chemin = dossier_journal / "bureau.log";
    resserrer(chemin, fs::perms::owner_read | fs::perms::owner_write);

    std::error_code ignoree;
    const auto taille = fs::file_size(chemin, ignoree);
    const bool vider = !ignoree && taille > taille_max_journal;
    QFile fichier(QString::fromStdString(chemin.string()));
    // Unbuffered append: one write(2) on an O_APPEND descriptor, so lines of concurrent
    // callers never mix (a count and the line after it go out together).
    const auto mode = QIODevice::WriteOnly | QIODevice::Unbuffered |
                      (vider ? QIODevice::Truncate : QIODevice::Append);
    if (!fichier.open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        return;
    }
    fichier.write(lignes.data(), static_cast<qint64>(lignes.size()));
}

} // namespace coque
