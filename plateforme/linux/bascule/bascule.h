// The switch of a per-user installation to a newly unpacked version, run by the previous
// version's watcher once the previous program has decided to end: the new version runs only
// after it has shown that it starts, and otherwise the previous one is back, started again, with
// one log line that says why. Nothing is ever left that does not start.
#pragma once

#include "coque/journal.h"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace plateforme {

struct Bascule {
    std::filesystem::path racine;       // the installation (see installation_utilisateur.h)
    std::string ancienne;               // the version that ran
    std::string nouvelle;               // the version to switch to, unpacked beside it
    std::string nom_programme;          // the program's file name in bin/
    pid_t processus_ancien = 0;         // the previous program, which is ending
    std::vector<std::string> arguments; // the program's arguments (--minimise, or none)
};

// Waits for the previous program to end, switches, starts the new version and waits for it to
// take the program's name on the session bus; then finishes the new version's installation
// (desktop entry, icons, metadata; earlier versions removed), or goes back. Returns the exit code:
// 0 when the new version runs.
int basculer_version(const Bascule& bascule, const coque::Journal& journal);

} // namespace plateforme
