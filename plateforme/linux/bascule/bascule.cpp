#include "bascule.h"

#include "mise_a_jour/installation_utilisateur.h"
#include "systeme/executable_processus.h"
#include "telephone/configuration.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace plateforme {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using horloge = std::chrono::steady_clock;

// The previous program ends its event loop, its requests and its web engine.
constexpr auto fin_ancienne = 60s;
// The program takes its name before anything slow (the web engine) starts.
constexpr auto preuve_demarrage = 30s;
constexpr auto arret_pendant = 5s;
constexpr auto integration_max = 60s;
constexpr auto pas = 100ms;

// Process ids are reused once a process has ended and been reaped: a process that is not this
// watcher's child is only ever reached through a pidfd, which names that one process for good.
// The system calls themselves: glibc 2.36's <sys/pidfd.h> cannot be included from C++.
int ouvrir_pidfd(pid_t processus) {
    return static_cast<int>(::syscall(SYS_pidfd_open, processus, 0));
}

bool signaler(int pidfd, int signal) {
    return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

// Whether the process behind `pidfd` ends within `delai` (its pidfd becomes readable); a negative
// delay waits for ever.
bool attendre_fin(int pidfd, std::chrono::milliseconds delai) {
    pollfd attente{pidfd, POLLIN, 0};
    return ::poll(&attente, 1, static_cast<int>(delai.count())) > 0;
}

// The previous program, through a pidfd; nothing when it has ended. Its id came on the command
// line and may already be another process's, started after the program ended: the pidfd is kept
// only when its process runs `programme`, read while that process is known to be alive.
std::optional<int> ouvrir_ancien(pid_t processus, const fs::path& programme) {
    const int pidfd = ouvrir_pidfd(processus);
    if (pidfd < 0) {
        return std::nullopt;
    }
    const auto executable = executable_du_processus(processus);
    std::error_code erreur;
    if (!attendre_fin(pidfd, 0ms) && executable &&
        (*executable == programme || fs::equivalent(*executable, programme, erreur))) {
        return pidfd;
    }
    ::close(pidfd);
    return std::nullopt;
}

// Starts `programme` in a session of its own (so that its whole group can be stopped), stdin
// from /dev/null; `silencieux` sends its output there too.
std::expected<pid_t, std::string>
lancer(const fs::path& programme, const std::vector<std::string>& arguments, bool silencieux) {
    std::vector<std::string> textes{programme.string()};
    textes.insert(textes.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(textes.size() + 1);
    for (auto& texte : textes) {
        argv.push_back(texte.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributs;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributs);
    ::posix_spawnattr_setflags(&attributs, POSIX_SPAWN_SETSID);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (silencieux) {
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    pid_t enfant = 0;
    const int erreur =
        ::posix_spawn(&enfant, programme.c_str(), &actions, &attributs, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributs);
    if (erreur != 0) {
        return std::unexpected(programme.string() + " ne démarre pas : " + std::strerror(erreur));
    }
    return enfant;
}

// A child's wait status once it has ended; nothing while it runs.
std::optional<int> fin_enfant(pid_t enfant) {
    int statut = 0;
    if (::waitpid(enfant, &statut, WNOHANG) != enfant) {
        return std::nullopt;
    }
    return statut;
}

std::string decrire_fin(int statut) {
    if (WIFSIGNALED(statut)) {
        return "a été arrêté par le signal " + std::to_string(WTERMSIG(statut));
    }
    return "a quitté avec le code " + std::to_string(WEXITSTATUS(statut));
}

// The child's wait status if it ends within `delai`.
std::optional<int> attendre_enfant(pid_t enfant, std::chrono::milliseconds delai) {
    const auto limite = horloge::now() + delai;
    while (true) {
        if (auto fin = fin_enfant(enfant)) {
            return fin;
        }
        if (horloge::now() >= limite) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(pas);
    }
}

// Its group asked to end, then killed (with what the child left in its group). The child is
// reaped last: until then its id, which also names its group, cannot be another process's.
void arreter_groupe(pid_t enfant) {
    const int pidfd = ouvrir_pidfd(enfant);
    ::kill(-enfant, SIGTERM);
    if (pidfd >= 0) {
        attendre_fin(pidfd, arret_pendant);
        ::close(pidfd);
    }
    ::kill(-enfant, SIGKILL);
    ::waitpid(enfant, nullptr, 0);
}

// True when the program's name on the bus is held by the new version: the child itself, or a
// copy of the new program started meanwhile (a call link), to which the child handed over.
bool nom_pris_par(const QDBusConnection& bus, pid_t enfant, const fs::path& programme) {
    const auto proprietaire = bus.interface()->servicePid(QString::fromUtf8(
        configuration::nom_bus.data(), static_cast<qsizetype>(configuration::nom_bus.size())));
    if (!proprietaire.isValid()) {
        return false;
    }
    const auto pid = static_cast<pid_t>(proprietaire.value());
    if (pid == enfant) {
        return true;
    }
    std::error_code erreur;
    const auto executable = executable_du_processus(pid);
    return executable && fs::equivalent(*executable, programme, erreur);
}

// Waits for the new version to show that it runs; its failure, otherwise.
std::optional<std::string> preuve(pid_t enfant, const fs::path& programme) {
    const auto bus = QDBusConnection::sessionBus();
    const auto nom = std::string(configuration::nom_bus);
    const auto limite = horloge::now() + preuve_demarrage;
    while (true) {
        if (bus.isConnected() && nom_pris_par(bus, enfant, programme)) {
            return std::nullopt;
        }
        if (auto fin = fin_enfant(enfant)) {
            if (bus.isConnected() && nom_pris_par(bus, enfant, programme)) {
                return std::nullopt; // handed over to a copy of itself
            }
            return "le programme " + decrire_fin(*fin) + " avant de prendre le nom " + nom +
                   " sur le bus de session";
        }
        if (horloge::now() >= limite) {
            // Without a session bus the program runs without its name: still running is all
            // it can show.
            if (!bus.isConnected()) {
                return std::nullopt;
            }
            arreter_groupe(enfant);
            return "le programme n'a pas pris le nom " + nom + " sur le bus de session en " +
                   std::to_string(preuve_demarrage.count()) + " s";
        }
        std::this_thread::sleep_for(pas);
    }
}

// The new version's own install script, run from its folder as a user would: desktop entry,
// icons and metadata of the new version, earlier versions removed.
std::optional<std::string> integrer(const Bascule& bascule) {
    const std::string nom_script(disposition::script_installation);
    const auto script = dossier_version(bascule.racine, bascule.nouvelle) / nom_script;
    auto enfant = lancer("/bin/sh", {script.string()}, true);
    if (!enfant) {
        return enfant.error();
    }
    if (const auto fin = attendre_enfant(*enfant, integration_max)) {
        if (WIFEXITED(*fin) && WEXITSTATUS(*fin) == 0) {
            return std::nullopt;
        }
        return nom_script + " " + decrire_fin(*fin);
    }
    arreter_groupe(*enfant);
    return nom_script + " arrêté après " + std::to_string(integration_max.count()) + " s";
}

int revenir(const Bascule& bascule, const coque::Journal& journal, const std::string& raison) {
    std::string ligne = "mise à jour " + bascule.nouvelle + " : annulée, retour à " +
                        bascule.ancienne + " : " + raison;
    if (auto retour = basculer(bascule.racine, bascule.ancienne); !retour) {
        ligne += " ; " + retour.error();
    }
    std::error_code ignoree;
    fs::remove_all(dossier_version(bascule.racine, bascule.nouvelle), ignoree);
    (void)ecarter_version(bascule.racine, bascule.nouvelle);
    journal.journaliser(ligne);
    if (auto relance = lancer(programme_courant(bascule.racine, bascule.nom_programme),
                              bascule.arguments, false);
        !relance) {
        journal.journaliser("mise à jour " + bascule.nouvelle + " : " + relance.error());
    }
    return 1;
}

} // namespace

int basculer_version(const Bascule& bascule, const coque::Journal& journal) {
    const auto ancien = ouvrir_ancien(
        bascule.processus_ancien,
        programme_de_version(bascule.racine, bascule.ancienne, bascule.nom_programme));
    if (ancien) {
        if (!attendre_fin(*ancien, fin_ancienne)) {
            journal.journaliser("mise à jour " + bascule.nouvelle + " : la version " +
                                bascule.ancienne + " ne s'est pas arrêtée en " +
                                std::to_string(fin_ancienne.count()) + " s ; arrêtée");
            signaler(*ancien, SIGKILL);
            attendre_fin(*ancien, -1ms);
        }
        ::close(*ancien);
    }
    if (auto bascule_faite = basculer(bascule.racine, bascule.nouvelle); !bascule_faite) {
        return revenir(bascule, journal, bascule_faite.error());
    }
    const auto programme =
        programme_de_version(bascule.racine, bascule.nouvelle, bascule.nom_programme);
    auto enfant =
        lancer(programme_courant(bascule.racine, bascule.nom_programme), bascule.arguments, false);
    if (!enfant) {
        return revenir(bascule, journal, enfant.error());
    }
    if (auto echec = preuve(*enfant, programme)) {
        return revenir(bascule, journal, *echec);
    }
    if (auto incomplete = integrer(bascule)) {
        journal.journaliser("mise à jour " + bascule.nouvelle +
                            " : en service ; intégration au bureau incomplète : " + *incomplete);
    } else {
        journal.journaliser("mise à jour " + bascule.nouvelle + " : en service");
    }
    return 0;
}

} // namespace plateforme
