/*
 * Answers the web engine's requests for the shell's local pages out of a fixed table of embedded
 * resources. A request is checked for its method, then matched on host and exact path; a match is
 * sent from memory with the content type the table gives, and anything else fails with an error
 * code.
 */
#include "pages_locales.h"

#include "logique/pont/origines_coque.h"
#include "systeme/conversions.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>

namespace plateforme {
namespace {

// Host and path together form the key: premier.css is listed under both hosts, since each page
// loads it from its own origin.
struct PageEmbarquee {
    std::string_view hote;
    const char* chemin;
    const char* ressource;
    const char* type;
};

using logique::origines_coque::hote_hors_ligne;
using logique::origines_coque::hote_pages;

// The only files served, each at its origin: the first-run page, and the page shown while the
// portal cannot be reached (in the same style). Each page's security policy travels in its HTML.
constexpr PageEmbarquee pages[] = {
    {hote_pages, "/index.html", ":/interface/index.html", "text/html;charset=utf-8"},
    {hote_pages, "/premier.js", ":/interface/premier.js", "text/javascript;charset=utf-8"},
    {hote_pages, "/premier.css", ":/interface/premier.css", "text/css;charset=utf-8"},
    {hote_hors_ligne, "/index.html", ":/interface/hors-ligne.html", "text/html;charset=utf-8"},
    {hote_hors_ligne, "/hors-ligne.js", ":/interface/hors-ligne.js",
     "text/javascript;charset=utf-8"},
    {hote_hors_ligne, "/premier.css", ":/interface/premier.css", "text/css;charset=utf-8"},
};

} // namespace

void PagesLocales::requestStarted(QWebEngineUrlRequestJob* requete) {
    const QUrl adresse = requete->requestUrl();
    if (requete->requestMethod() != "GET") {
        requete->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // Tells a wrong path from a wrong host: "/premier.js" at hote_hors_ligne matches that host's
    // entries but none of their paths, and ends as UrlNotFound.
    bool hote_connu = false;
    for (const auto& page : pages) {
        if (adresse.host() != en_qstring(page.hote)) {
            continue;
        }
        hote_connu = true;
        // The whole path must match, so "/" does not give index.html; a query string is not part
        // of path() and changes nothing.
        if (adresse.path() == QLatin1String(page.chemin)) {
            QFile fichier(QString::fromLatin1(page.ressource));
            fichier.open(QIODevice::ReadOnly);
            // The engine reads the buffer after this function has returned, so it lives on the
            // heap and the request, its parent, deletes it.
            auto* contenu = new QBuffer(requete);
            contenu->setData(fichier.readAll());
            contenu->open(QIODevice::ReadOnly);
            requete->reply(page.type, contenu);
            return;
        }
    }
    requete->fail(hote_connu ? QWebEngineUrlRequestJob::UrlNotFound
                             : QWebEngineUrlRequestJob::RequestDenied);
}

} // namespace plateforme
