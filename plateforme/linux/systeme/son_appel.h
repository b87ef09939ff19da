// The engine's sound tagged as a call's (logique/role_audio.h), through PULSE_PROP in the
// program's environment, which the engine's processes inherit. The programs the phone opens for
// the user (the browser, the mail program) get the environment as the user gave it: a browser
// tagged as a call would pause the user's music whenever it plays.
#pragma once

#include <QProcessEnvironment>

namespace plateforme {

// Once, before QApplication and before any other thread runs.
void marquer_son_appel();

// From any thread: the environment as it was before marquer_son_appel().
[[nodiscard]] QProcessEnvironment environnement_utilisateur();

} // namespace plateforme
