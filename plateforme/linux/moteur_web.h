// The web engine's set-up: switches and URL schemes before the application object exists, then
// the one persistent profile with the shell's local pages, its bridge and its injected script.
#pragma once

class QObject;
class QWebEngineProfile;

namespace plateforme {

// Must run before QApplication is constructed.
void preparer_moteur();

// The named profile keeps cookies and storage on disk, so that the softphone's login survives a
// restart.
QWebEngineProfile* creer_profil(QObject* parent);

} // namespace plateforme
