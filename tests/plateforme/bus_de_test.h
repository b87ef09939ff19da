// A private session bus for the tests, and the small tools to play the other side of the
// protocols on it.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMap>
#include <QObject>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace essais {

// The address of the private bus (also in DBUS_SESSION_BUS_ADDRESS once started).
QString adresse_bus();
// Starts the private bus daemon and points DBUS_SESSION_BUS_ADDRESS at it.
void demarrer_bus();
void arreter_bus();

// The single-copy helper (aide_copie_unique.cpp), in a QCoreApplication: `arguments` is its
// command line, program path first. The test program runs it when started with
// `--aide-copie-unique` first (that argument is taken out).
inline constexpr const char* option_aide_copie = "--aide-copie-unique";
int aide_copie_unique(const std::vector<std::string>& arguments);

// A connection of its own to the private bus, as another program would have.
QDBusConnection connexion(const QString& nom);

// Runs the event loop until `condition` holds or `ms` pass; returns the condition.
bool attendre_que(const std::function<bool()>& condition, int ms = 20000);

// A method call that keeps the event loop running while it waits (the callee may live in this
// very thread).
QDBusMessage appeler(QDBusConnection& c, const QString& service, const QString& chemin,
                     const QString& interface, const QString& methode,
                     const QList<QVariant>& arguments = {});

// Objects that serve calls from a thread of their own, so that a blocking call from the UI
// thread of the code under test gets its answer.
class FilServeur {
public:
    FilServeur();
    FilServeur(const FilServeur&) = delete;
    FilServeur& operator=(const FilServeur&) = delete;
    ~FilServeur();
    // Moves `objet` into the thread (it must have no parent). Register it on the bus before:
    // QtDBus gives it helper children, which must be made in its current thread.
    void accueillir(QObject* objet) { objet->moveToThread(&fil_); }

private:
    QThread fil_;
};

// Records the D-Bus signals it is connected to.
class Ecouteur : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] std::vector<QDBusMessage> recus() const {
        const std::scoped_lock verrou(verrou_);
        return recus_;
    }
    [[nodiscard]] int nombre(const QString& membre) const;
    void vider() {
        const std::scoped_lock verrou(verrou_);
        recus_.clear();
    }
public slots:
    void recevoir(const QDBusMessage& message) {
        const std::scoped_lock verrou(verrou_);
        recus_.push_back(message);
    }

private:
    mutable std::mutex verrou_;
    std::vector<QDBusMessage> recus_;
};

// The members of one interface in an introspection document, one a line, sorted: methods and
// signals with the types of their input and output arguments
// ("method GetLayout(i, i, as) -> (u, (ia{sv}av))"), properties with type and access. Empty
// when the interface is not there.
QString membres_interface(const QString& introspection, const QString& interface);

} // namespace essais
