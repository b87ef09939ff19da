// What the web engine's processes inherit from the program's environment, set before the engine
// starts: their sound tagged as a call's (logique/role_audio.h, PULSE_PROP) and the number of
// their allocator's heaps (logique/arenes_memoire.h, MALLOC_ARENA_MAX). The programs the phone
// opens for the user (the browser, the mail program) get the environment as the user gave it: a
// browser tagged as a call would pause the user's music whenever it plays.
#pragma once

#include <QProcessEnvironment>

namespace plateforme {

// Once, before QApplication and before any other thread runs.
void preparer_environnement_moteur();

// From any thread: the environment as it was before preparer_environnement_moteur().
[[nodiscard]] QProcessEnvironment environnement_utilisateur();

} // namespace plateforme
