// One running copy per user, through the session bus: the first process owns the bus name equal
// to the application identifier (the bus frees it when the process dies, however it dies) and
// serves fr.telephone.bureau.InstanceUnique (bus/fr.telephone.bureau.InstanceUnique.xml); a
// later launch finds the name taken and hands its command line over by a call. The interface and
// method keep their first names: old and new versions talk over them during an update.
// Both ends check the other (pair_bus.h): a launch hands over only to this program run by this
// user, and the running copy takes a launch only from such a caller.
#pragma once

#include "coque/facilites/copie_unique.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace plateforme {

class CopieUniqueDbus;

class AdaptateurCopie final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "fr.telephone.bureau.InstanceUnique")
public:
    AdaptateurCopie(QObject* porteur, CopieUniqueDbus& copie);

public slots:
    // `appel` is not part of the method's signature: QtDBus hands the message itself over.
    void SecondeInstance(const QStringList& arguments, const QString& repertoire,
                         const QString& jeton_activation, const QDBusMessage& appel);

private:
    CopieUniqueDbus& copie_;
};

class CopieUniqueDbus final : public coque::CopieUnique {
public:
    // On the UI thread, after QCoreApplication exists: later launches are delivered there.
    // `jeton_activation` is this launch's own (jeton_de_lancement()), handed to the running copy
    // so that it may bring its window forward. `journaliser` receives, on the UI thread, one line
    // per launch refused because its caller is not this program.
    explicit CopieUniqueDbus(QString jeton_activation = {},
                             std::function<void(const std::string&)> journaliser = {});
    CopieUniqueDbus(const CopieUniqueDbus&) = delete;
    CopieUniqueDbus& operator=(const CopieUniqueDbus&) = delete;
    ~CopieUniqueDbus() override;

    // An error when there is no session bus, when the name is taken and the running copy cannot
    // be reached, or when it is held by a process that is not this program run by this user (the
    // command line is then never sent).
    [[nodiscard]] std::expected<bool, coque::ErreurCopie>
    prendre(const std::vector<std::string>& arguments, const std::string& repertoire) override;
    void sur_seconde_copie(
        std::function<void(std::vector<std::string> arguments, std::string repertoire)> f) override;
    void liberer() override;

    // The bus name and the object path derived from the application identifier.
    [[nodiscard]] static QString nom_service();
    [[nodiscard]] static QString chemin_objet();

private:
    friend class AdaptateurCopie;
    struct Lancement {
        std::vector<std::string> arguments;
        std::string repertoire;
        QString jeton_activation;
    };
    // Takes the launch once the bus has said who sent `appel`, and answers it then.
    void verifier(const QDBusMessage& appel, Lancement lancement);
    void recevoir(Lancement lancement);
    void distribuer();
    void retirer_objet();

    QDBusConnection connexion_;
    QString jeton_activation_;
    std::function<void(const std::string&)> journaliser_;
    std::filesystem::path programme_; // this process's own executable, read once at the start
    std::unique_ptr<QObject> porteur_;
    bool nom_pris_ = false;
    std::mutex verrou_; // guards the two below
    std::function<void(std::vector<std::string>, std::string)> gestionnaire_;
    std::vector<Lancement> en_attente_; // launches received before a handler was installed
};

} // namespace plateforme
