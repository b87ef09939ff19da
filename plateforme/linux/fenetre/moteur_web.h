// The web engine's set-up: switches and URL schemes before the application object exists, then
// the one persistent profile with the shell's local pages, its bridge and its injected script.
#pragma once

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

} // namespace plateforme
