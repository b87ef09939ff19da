#include <QApplication>
#include <QWebEngineView>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWebEngineView vue;
    vue.setHtml(QStringLiteral("<!doctype html><title>Téléphone</title><p>Téléphone</p>"));
    vue.resize(1100, 760);
    vue.show();
    return QApplication::exec();
}
