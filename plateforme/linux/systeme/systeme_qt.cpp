#include "systeme_qt.h"

#include "conversions.h"
#include "coque/ligne_commande.h"
#include "environnement_moteur.h"
#include "fil_principal.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <chrono>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace plateforme {

void ExecuteurQt::lancer(std::function<void()> tache) {
    QThreadPool::globalInstance()->start(std::move(tache));
}

void ExecuteurQt::sur_fil_principal(std::function<void()> tache) {
    plateforme::sur_fil_principal(std::move(tache));
}

void ExecuteurQt::apres(std::chrono::milliseconds delai, std::function<void()> tache) {
    // The timer lives on the UI thread and blocks nothing; the task itself runs on a worker.
    // Precise: Qt's default for long delays may fire up to 5 % early, and a wait of 30 seconds
    // means 30 seconds.
    sur_fil_principal([this, delai, tache = std::move(tache)]() mutable {
        QTimer::singleShot(
            delai, Qt::PreciseTimer, QCoreApplication::instance(),
            [this, tache = std::move(tache)]() mutable { lancer(std::move(tache)); });
    });
}

std::expected<void, std::string> OuvreurBureau::ouvrir(const std::string& adresse) {
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(adresse), QUrl::StrictMode);
    if (!url.isValid()) {
        return std::unexpected(url.errorString().toStdString());
    }
    // xdg-open, as Qt itself would choose, but with the user's own environment: without the
    // variables set for the engine (environnement_moteur.h).
    QProcess ouverture;
    ouverture.setProgram(QStringLiteral("xdg-open"));
    ouverture.setArguments({QString::fromUtf8(url.toEncoded())});
    ouverture.setProcessEnvironment(environnement_utilisateur());
    ouverture.setStandardInputFile(QProcess::nullDevice());
    if (!ouverture.startDetached()) {
        return std::unexpected(std::string("aucun programme ne peut ouvrir cette adresse"));
    }
    return {};
}

std::vector<std::string> LanguesQt::langues_preferees() const {
    // Follows LANGUAGE, then LC_ALL, LC_MESSAGES and LANG, most preferred first.
    std::vector<std::string> langues;
    for (const auto& langue : QLocale::system().uiLanguages()) {
        langues.push_back(langue.toStdString());
    }
    return langues;
}

ProcessusQt::ProcessusQt(coque::CopieUnique& copie, std::vector<std::string> arguments)
    : copie_(copie), arguments_(std::move(arguments)) {
    using namespace std::chrono_literals;
    calme_.setSingleShot(true);
    calme_.setInterval(2s);
    QObject::connect(&calme_, &QTimer::timeout, &calme_, [] {
#ifdef __GLIBC__
        // glibc keeps freed memory inside its heaps, where a call's buffers leave holes that
        // only a trim gives back: 6.5 MiB after a hundred calls, none of it in use.
        malloc_trim(0);
#endif
    });
}

void ProcessusQt::quitter(int code) {
    plateforme::sur_fil_principal([code] { QCoreApplication::exit(code); });
}

void ProcessusQt::relancer() {
    plateforme::sur_fil_principal([this] {
        // The new process must find the name free, or it would hand over to this one.
        copie_.liberer();
        // Never a call link that started this run: it would dial again.
        QStringList arguments;
        for (const auto& argument : coque::arguments_de_relance(arguments_)) {
            arguments << en_qstring(argument);
        }
        QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments);
        QCoreApplication::exit(0);
    });
}

void ProcessusQt::rendre_memoire() {
    plateforme::sur_fil_principal([this] { calme_.start(); });
}

} // namespace plateforme
