/*
 * Answers the web engine's requests for the shell's pages from resources embedded in the program.
 * The host and method are checked first, then the path is looked up in a fixed table that also
 * supplies the content type.
 */
#include "pages_locales.h"

#include "conversions.h"
#include "logique/origines_coque.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>

namespace plateforme {
namespace {

struct PageEmbarquee {
    const char* chemin;
    const char* ressource;
    const char* type;
};

// The only files served; the page's security policy travels in index.html itself.
constexpr PageEmbarquee pages[] = {
    {"/index.html", ":/interface/index.html", "text/html;charset=utf-8"},
    {"/premier.js", ":/interface/premier.js", "text/javascript;charset=utf-8"},
    {"/premier.css", ":/interface/premier.css", "text/css;charset=utf-8"},
};

} // namespace

void PagesLocales::requestStarted(QWebEngineUrlRequestJob* requete) {
    const QUrl adresse = requete->requestUrl();
    if (adresse.host() != en_qstring(logique::origines_coque::hote_pages) ||
        requete->requestMethod() != "GET") {
        requete->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    for (const auto& page : pages) {
        // The match is exact: a bare "/" is not turned into /index.html and ends as not found.
        if (adresse.path() == QLatin1String(page.chemin)) {
            QFile fichier(QString::fromLatin1(page.ressource));
            fichier.open(QIODevice::ReadOnly);
            // The engine reads the buffer after this call returns, so it cannot be a local object.
            // The request is its parent and frees it.
            auto* contenu = new QBuffer(requete);
            contenu->setData(fichier.readAll());
            contenu->open(QIODevice::ReadOnly);
            requete->reply(page.type, contenu);
            return;
        }
    }
    requete->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

} // namespace plateforme
