// The watcher of a self-update, started by the running program with:
//   telephone-bureau-bascule ROOT PREVIOUS NEW PROGRAM PID [ARGUMENT...]
// ROOT the per-user installation, PREVIOUS and NEW version folders under ROOT/versions, PROGRAM
// the program's file name in bin/, PID the previous program (ending), ARGUMENT what the program
// is started with. It outlives the program that started it; see bascule.h.
#include "bascule.h"
#include "mise_a_jour/installation_utilisateur.h"
#include "systeme/dossiers_xdg.h"
#include "systeme/horloge_systeme.h"

#include <QCoreApplication>
#include <charconv>
#include <iostream>

int main(int argc, char* argv[]) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const auto usage = [] {
        std::cerr << "usage: telephone-bureau-bascule ROOT PREVIOUS NEW PROGRAM PID [ARGUMENT...]"
                  << std::endl;
        return 2;
    };
    if (arguments.size() < 6 || !arguments[1].starts_with('/') ||
        !plateforme::nom_de_version(arguments[2]) || !plateforme::nom_de_version(arguments[3]) ||
        !plateforme::nom_de_version(arguments[4])) {
        return usage();
    }
    const auto& texte_pid = arguments[5];
    int pid = 0;
    if (const auto lu = std::from_chars(texte_pid.data(), texte_pid.data() + texte_pid.size(), pid);
        lu.ec != std::errc() || lu.ptr != texte_pid.data() + texte_pid.size() || pid <= 0) {
        return usage();
    }
    const plateforme::Bascule bascule{
        arguments[1], arguments[2],
        arguments[3], arguments[4],
        pid,          std::vector<std::string>(arguments.begin() + 6, arguments.end())};

    // The session bus needs an application object; no event loop runs.
    const QCoreApplication application(argc, argv);
    const plateforme::DossiersXdg dossiers;
    const plateforme::HorlogeSysteme horloge;
    const coque::Journal journal(dossiers, horloge);
    return plateforme::basculer_version(bascule, journal);
}
