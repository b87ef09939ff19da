#include "moteur_web.h"

#include "arguments_moteur.h"
#include "logique/pont/origines_coque.h"
#include "systeme/environnement_moteur.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>

namespace plateforme {
namespace {

// A desktop program writes nothing on the console, which the session's journal collects: the
// engine's start-up report, its own log and the pages' console messages (which may carry phone
// numbers) show only when this variable is set to 1.
bool console_demandee() {
    return qEnvironmentVariable("TELEPHONE_CONSOLE") == QLatin1String("1");
}

QByteArray nom_schema(std::string_view nom) {
    return QByteArray(nom.data(), static_cast<qsizetype>(nom.size()));
}

} // namespace

void preparer_moteur() {
    // The engine ignores switches on the command line once this variable is set, so ours are
    // appended to whatever the environment already gives.
    QByteArray drapeaux = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!drapeaux.isEmpty()) {
        drapeaux += ' ';
    }
    drapeaux += arguments_moteur;
    if (!console_demandee()) {
        drapeaux += " --log-level=3";
        // QT_LOGGING_RULES, when set, still takes precedence over these rules.
        QLoggingCategory::setFilterRules(
            QStringLiteral("qt.webenginecontext.info=false\njs=false"));
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", drapeaux);

    // Before the engine starts: each of its processes reads it at start.
    preparer_environnement_moteur();

    using logique::origines_coque::schema_ipc;
    using logique::origines_coque::schema_pages;
    // Local pages: a secure context that remote pages can neither frame nor navigate to.
    QWebEngineUrlScheme pages(nom_schema(schema_pages));
    pages.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    pages.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(pages);
    // Bridge transport: reachable from the instance's https pages, so not local; the handler
    // sees each request's initiator, which a page cannot forge.
    QWebEngineUrlScheme ipc(nom_schema(schema_ipc));
    ipc.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // LocalAccessAllowed stays: without it the first-run page (a local scheme) cannot reach the
    // bridge, and set-up fails.
    ipc.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                 QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(ipc);
}

QWebEngineProfile* creer_profil(QObject* parent) {
    auto* profil = new QWebEngineProfile(QStringLiteral("telephone"), parent);
    profil->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    // The engine's default reads false but still blocks autoplay until it is set explicitly.
    profil->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    // The engine denies local pages every request to a non-local scheme, the bridge's included,
    // unless this is set; the first-run page's security policy still limits it to the bridge.
    profil->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    // LocalContentCanAccessFileUrls stays at the engine's default (on): off, the engine treats
    // our local scheme's pages as files and the first-run and offline pages no longer run.
    // Pages open no window without a click (the engine's popup blocker); the new-window handler
    // also drops any request the engine does not report as the user's.
    profil->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Links to schemes the engine does not load (tel:, mailto:...) reach the navigation policy
    // even when no click preceded them; the policy decides and logs, the engine opens nothing.
    // Whether the user clicked is the click witness's to say (script_clics), not the engine's.
    profil->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);

    return profil;
}

QWebEngineScript script_pont() {
    QFile source(QStringLiteral(":/coque/pont.js"));
    source.open(QIODevice::ReadOnly);
    QWebEngineScript pont;
    pont.setName(QStringLiteral("pont-coque"));
    pont.setSourceCode(QString::fromUtf8(source.readAll()));
    pont.setInjectionPoint(QWebEngineScript::DocumentCreation);
    pont.setWorldId(QWebEngineScript::MainWorld);
    pont.setRunsOnSubFrames(false);
    return pont;
}

const QString& jeton_clics() {
    static const QString jeton = [] {
        QByteArray octets(16, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(octets.data()),
                                              octets.size() / 4);
        return QString::fromLatin1(octets.toHex());
    }();
    return jeton;
}

QWebEngineScript script_clics() {
    QFile source(QStringLiteral(":/coque/clics.js"));
    source.open(QIODevice::ReadOnly);
    QWebEngineScript clics;
    clics.setName(QStringLiteral("clics-coque"));
    clics.setSourceCode(
        QString::fromUtf8(source.readAll()).replace(QStringLiteral("@JETON@"), jeton_clics()));
    clics.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // Apart from the page's scripts, which can neither read the secret nor replace the
    // listeners; in every frame, whose clicks count too.
    clics.setWorldId(QWebEngineScript::ApplicationWorld);
    clics.setRunsOnSubFrames(true);
    return clics;
}

} // namespace plateforme
