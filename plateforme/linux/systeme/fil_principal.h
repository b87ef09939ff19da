// The one way to the UI thread in the desktop layer. Every hand-off (from a worker, the network
// thread, a D-Bus handler that must answer first) goes through it; nothing ever waits for the UI.
#pragma once

#include <functional>

class QObject;

namespace plateforme {

// Safe from any thread; returns at once. `tache` runs on the UI thread after the current event.
// With `garde`, the task is dropped if that object is destroyed first. Tasks handed over after the
// event loop has ended never run.
void sur_fil_principal(std::function<void()> tache, const QObject* garde = nullptr);

} // namespace plateforme
