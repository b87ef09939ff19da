// A bare web-engine program: one QWebEngineView on the address given, with the phone's engine
// switches, nothing else. The benchmarks set the phone beside it to see what the shell adds to
// the engine's own cost.
#include "fenetre/arguments_moteur.h"

#include <QApplication>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <iostream>
#include <string_view>

int main(int argc, char* argv[]) {
    // As the phone does: appended to what the environment gives, before the engine starts.
    QByteArray drapeaux = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!drapeaux.isEmpty()) {
        drapeaux += ' ';
    }
    QByteArray propres = plateforme::arguments_moteur;
    // The cost of strict site isolation is measured against the same engine without it.
    const bool sans_isolation = argc == 3 && std::string_view(argv[1]) == "--sans-isolation";
    if (sans_isolation) {
        propres.replace("--site-per-process", "");
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", drapeaux + propres);
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != (sans_isolation ? 3 : 2)) {
        std::cerr << "usage: moteur_nu [--sans-isolation] <address>\n";
        return 2;
    }
    QWebEngineView vue;
    // The phone's window opens at this size: the same area to lay out and paint.
    vue.resize(1100, 760);
    // The one thing a softphone page cannot do without: the engine leaves a permission request
    // pending until it is answered, so the microphone is granted as the phone grants it.
    QObject::connect(vue.page(), &QWebEnginePage::featurePermissionRequested, vue.page(),
                     [page = vue.page()](const QUrl& origine, QWebEnginePage::Feature fonction) {
                         page->setFeaturePermission(origine, fonction,
                                                    QWebEnginePage::PermissionGrantedByUser);
                     });
    vue.load(QUrl(arguments.constLast()));
    vue.show();
    return QApplication::exec();
}
