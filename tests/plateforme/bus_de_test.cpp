/*
 * Runs a private dbus-daemon for the tests and gives them the means to talk to it. Starting the
 * bus records the process, its address and its folder in variables shared by the functions here;
 * connections then use the address, and stopping uses the other two. The bus must therefore be
 * started before a connection is opened. The waiting helpers keep the Qt event loop turning, and
 * the introspection reader flattens an interface into sorted text that can be compared.
 */
#include "bus_de_test.h"

#include <QCoreApplication>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QXmlStreamReader>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace essais {
namespace {

// -1 means that no daemon is running.
pid_t pid_bus = -1;
QString adresse;
std::filesystem::path dossier_bus;

// Nothing can be started on demand on this bus: a service missing in a test stays missing.
constexpr const char* configuration_bus = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@DOSSIER@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

QString adresse_bus() {
    return adresse;
}

void demarrer_bus() {
    // mkdtemp replaces the six X in place, so it needs a writable string.
    std::string modele = (std::filesystem::temp_directory_path() / "bus-XXXXXX").string();
    if (!mkdtemp(modele.data())) {
        throw std::runtime_error("dossier du bus non créé");
    }
    dossier_bus = modele;
    std::string texte = configuration_bus;
    // 9 is the length of "@DOSSIER@". The daemon makes its socket in this same folder.
    texte.replace(texte.find("@DOSSIER@"), 9, dossier_bus.string());
    const auto fichier_configuration = dossier_bus / "bus.conf";
    // The temporary stream is closed at the end of the statement, so the configuration is written
    // out before the daemon starts.
    std::ofstream(fichier_configuration) << texte;

    int tube[2];
    if (pipe(tube) != 0) {
        throw std::runtime_error("tube non créé");
    }
    pid_bus = fork();
    if (pid_bus == 0) {
        // The daemon ends with the tests, even when they crash, and keeps quiet.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int nul = open("/dev/null", O_WRONLY);
        dup2(nul, STDERR_FILENO);
        // The address asked for with --print-address goes to standard output, and so into the
        // pipe.
        dup2(tube[1], STDOUT_FILENO);
        close(tube[0]);
        close(tube[1]);
        const std::string option = "--config-file=" + fichier_configuration.string();
        // --nofork keeps the daemon in this process, so pid_bus stays the one to stop.
        execlp("dbus-daemon", "dbus-daemon", option.c_str(), "--print-address", "--nofork",
               static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit leaves without running the exit handlers or flushing
        // the buffers inherited from the parent.
        _exit(127);
    }
    // While the parent held this end open, the read below would not see the end of the pipe if the
    // child died. Closed, a failed exec gives an empty line and the exception.
    close(tube[1]);
    std::string ligne;
    char c = 0;
    while (read(tube[0], &c, 1) == 1 && c != '\n') {
        ligne.push_back(c);
    }
    close(tube[0]);
    if (ligne.empty()) {
        throw std::runtime_error("dbus-daemon n'a pas donné d'adresse");
    }
    adresse = QString::fromStdString(ligne);
    setenv("DBUS_SESSION_BUS_ADDRESS", ligne.c_str(), 1);
}

void arreter_bus() {
    // The test also matters for -1, with which kill would signal every process it may reach.
    if (pid_bus > 0) {
        kill(pid_bus, SIGTERM);
        // Waits until the daemon is gone before its folder is removed, and leaves no zombie.
        waitpid(pid_bus, nullptr, 0);
        pid_bus = -1;
    }
    std::error_code ignoree;
    std::filesystem::remove_all(dossier_bus, ignoree);
}

QDBusConnection connexion(const QString& nom) {
    // Qt keeps connections by name: a name already in use returns the existing connection, so each
    // simulated program needs its own.
    return QDBusConnection::connectToBus(adresse, nom);
}

bool attendre_que(const std::function<bool()>& condition, int ms) {
    const QDeadlineTimer limite(ms);
    // The condition is tested before the deadline, so one that already holds succeeds even with ms
    // at 0.
    while (!condition()) {
        if (limite.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending; the pause keeps the loop from
        // spinning.
        QThread::msleep(1);
    }
    return true;
}

QDBusMessage appeler(QDBusConnection& c, const QString& service, const QString& chemin,
                     const QString& interface, const QString& methode,
                     const QList<QVariant>& arguments) {
    auto message = QDBusMessage::createMethodCall(service, chemin, interface, methode);
    message.setArguments(arguments);
    QDBusPendingCall appel = c.asyncCall(message, 5000);
    // Waits longer than the call's own 5000 ms limit, so a silent callee ends as an error reply.
    attendre_que([&] { return appel.isFinished(); }, 6000);
    return appel.reply();
}

FilServeur::FilServeur() {
    fil_.start();
}

FilServeur::~FilServeur() {
    // quit only asks the event loop to end. The wait is needed because destroying a QThread that
    // still runs is fatal.
    fil_.quit();
    fil_.wait();
}

int Ecouteur::nombre(const QString& membre) const {
    const std::scoped_lock verrou(verrou_);
    int n = 0;
    for (const auto& m : recus_) {
        n += m.member() == membre ? 1 : 0;
    }
    return n;
}

QString membres_interface(const QString& introspection, const QString& interface) {
    QStringList membres;
    QXmlStreamReader lecteur(introspection);
    bool dedans = false;
    QString courant;
    QStringList entrees;
    QStringList sorties;
    while (!lecteur.atEnd()) {
        lecteur.readNext();
        // Arguments are gathered between the start and end tags of a method or signal, so those
        // are added at the end tag; a property is complete in its start tag. Malformed XML also
        // ends the loop, with the members found so far.
        const auto nom = lecteur.name();
        const auto attributs = lecteur.attributes();
        if (lecteur.isStartElement()) {
            if (nom == QLatin1String("interface")) {
                dedans = attributs.value(QLatin1String("name")) == interface;
            } else if (!dedans) {
                continue;
            } else if (nom == QLatin1String("method") || nom == QLatin1String("signal")) {
                courant = nom.toString() + QLatin1Char(' ') +
                          attributs.value(QLatin1String("name")).toString();
                entrees.clear();
                sorties.clear();
            } else if (nom == QLatin1String("arg")) {
                // Signal arguments have no direction (some generators write "out").
                const bool sortie =
                    courant.startsWith(QLatin1String("method")) &&
                    attributs.value(QLatin1String("direction")) == QLatin1String("out");
                (sortie ? sorties : entrees)
                    .push_back(attributs.value(QLatin1String("type")).toString());
            } else if (nom == QLatin1String("property")) {
                membres.push_back(QStringLiteral("property %1 %2 %3")
                                      .arg(attributs.value(QLatin1String("name")),
                                           attributs.value(QLatin1String("type")),
                                           attributs.value(QLatin1String("access"))));
            }
        } else if (lecteur.isEndElement() && dedans) {
            if (nom == QLatin1String("interface")) {
                dedans = false;
            } else if (nom == QLatin1String("method") || nom == QLatin1String("signal")) {
                membres.push_back(courant + QLatin1Char('(') + entrees.join(QStringLiteral(", ")) +
                                  QStringLiteral(") -> (") + sorties.join(QStringLiteral(", ")) +
                                  QLatin1Char(')'));
            }
        }
    }
    // Makes the result independent of the order in the document.
    membres.sort();
    return membres.join(QLatin1Char('\n'));
}

} // namespace essais
