// A bare web-engine program: one QWebEngineView on the address given, with the phone's engine
// switches, nothing else. The benchmarks set the phone beside it to see what the shell adds to
// the engine's own cost.
#include "fenetre/arguments_moteur.h"
#include "logique/arenes_memoire.h"

#include <QApplication>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <iostream>
#include <memory>
#include <string_view>

int main(int argc, char* argv[]) {
    // The cost of strict site isolation is measured against the same engine without it, and the
    // cost of a profile kept on disk (cookies, storage, cache: the phone's) against Qt's default,
    // which keeps nothing.
    bool sans_isolation = false;
    bool profil_persistant = false;
    int premier = 1;
    for (; premier < argc - 1; ++premier) {
        const std::string_view option(argv[premier]);
        if (option == "--sans-isolation") {
            sans_isolation = true;
        } else if (option == "--profil-persistant") {
            profil_persistant = true;
        } else {
            break;
        }
    }
    if (premier != argc - 1) {
        std::cerr << "usage: moteur_nu [--sans-isolation] [--profil-persistant] <address>\n";
        return 2;
    }
    // As the phone does: appended to what the environment gives, before the engine starts.
    QByteArray drapeaux = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!drapeaux.isEmpty()) {
        drapeaux += ' ';
    }
    QByteArray propres = plateforme::arguments_moteur;
    if (sans_isolation) {
        propres.replace("--site-per-process", "");
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", drapeaux + propres);
    // The phone's allocator settings for the engine's processes too (the harness sets none).
    qputenv("MALLOC_ARENA_MAX", QByteArray(logique::arenes_moteur.data(),
                                           static_cast<qsizetype>(logique::arenes_moteur.size())));
    QApplication application(argc, argv);
    const QString adresse = QString::fromLocal8Bit(argv[premier]);
    // Declared in this order, they go in the reverse: the view, its page, then the profile.
    std::unique_ptr<QWebEngineProfile> profil;
    std::unique_ptr<QWebEnginePage> page;
    QWebEngineView vue;
    if (profil_persistant) {
        // Stored as the phone's is, in the user's data and cache folders.
        profil = std::make_unique<QWebEngineProfile>(QStringLiteral("moteur-nu"));
        profil->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        page = std::make_unique<QWebEnginePage>(profil.get());
        vue.setPage(page.get());
    }
    // The phone's window opens at this size: the same area to lay out and paint.
    vue.resize(1100, 760);
    // The one thing a softphone page cannot do without: the engine leaves a permission request
    // pending until it is answered, so the microphone is granted as the phone grants it.
    QObject::connect(vue.page(), &QWebEnginePage::featurePermissionRequested, vue.page(),
                     [page = vue.page()](const QUrl& origine, QWebEnginePage::Feature fonction) {
                         page->setFeaturePermission(origine, fonction,
                                                    QWebEnginePage::PermissionGrantedByUser);
                     });
    vue.load(QUrl(adresse));
    vue.show();
    return QApplication::exec();
}
