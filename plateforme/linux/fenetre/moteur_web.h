// The web engine's set-up: switches and URL schemes before the application object exists, then
// the one persistent profile with the shell's local pages, its bridge and its injected script.
#pragma once

#include <QString>
#include <QWebEngineScript>

class QObject;
class QWebEngineProfile;

namespace plateforme {

// Must run before QApplication is constructed.
void preparer_moteur();

// The named profile keeps cookies and storage on disk, so that the softphone's login survives a
// restart.
QWebEngineProfile* creer_profil(QObject* parent);

// The bridge's global object, injected into the top frame before the page's own scripts. It
// belongs to the page, not the profile: the engine hands a profile's scripts to a content
// process only the first time it starts, so a page reloaded after a crash would lose it.
QWebEngineScript script_pont();

// The click witness (clics.js), in every frame and in a world apart from the page's. Its
// reports carry a secret drawn at start-up, so that a page cannot forge them.
QWebEngineScript script_clics();
// The path after origine_clics (logique/pont/origines_coque.h) that a report must carry.
const QString& jeton_clics();

} // namespace plateforme
