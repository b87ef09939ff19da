// A bare web-engine program: one QWebEngineView on the address given, nothing else. The
// benchmarks set the phone beside it to see what the shell adds to the engine's own cost.
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>
#include <iostream>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        std::cerr << "usage : moteur_nu <adresse>\n";
        return 2;
    }
    QWebEngineView vue;
    // The phone's window opens at this size: the same area to lay out and paint.
    vue.resize(1100, 760);
    vue.load(QUrl(arguments.at(1)));
    vue.show();
    return QApplication::exec();
}
