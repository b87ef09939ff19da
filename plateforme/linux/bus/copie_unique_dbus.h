// One running copy per user, through the session bus: the first process owns the bus name equal
// to the application identifier (the bus frees it when the process dies, however it dies) and
// serves fr.telephone.bureau.InstanceUnique (bus/fr.telephone.bureau.InstanceUnique.xml); a
// later launch finds the name taken and hands its command line over by a call. The interface and
// method keep their first names: old and new versions talk over them during an update.
#pragma once

#include "coque/copie_unique.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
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
    void SecondeInstance(const QStringList& arguments, const QString& repertoire,
                         const QString& jeton_activation);

private:
    CopieUniqueDbus& copie_;
};

class CopieUniqueDbus final : public coque::CopieUnique {
public:
    // On the UI thread, after QCoreApplication exists: later launches are delivered there.
    // `jeton_activation` is this launch's own (jeton_de_lancement()), handed to the running copy
    // so that it may bring its window forward.
    explicit CopieUniqueDbus(QString jeton_activation = {});
    CopieUniqueDbus(const CopieUniqueDbus&) = delete;
    CopieUniqueDbus& operator=(const CopieUniqueDbus&) = delete;
    ~CopieUniqueDbus() override;

    // An error when there is no session bus, or when the name is taken and the running copy
    // cannot be reached.
    [[nodiscard]] std::expected<bool, std::string>
    prendre(const std::vector<std::string>& arguments, const std::string& repertoire) override;
    void sur_seconde_copie(
        std::function<void(std::vector<std::string> arguments, std::string repertoire)> f) override;
    void liberer() override;
    // Whether the session bus is there: without it no running copy can be found or refused.
    [[nodiscard]] bool bus_joint() const;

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
    void recevoir(Lancement lancement);
    void distribuer();
    void retirer_objet();

    QDBusConnection connexion_;
    QString jeton_activation_;
    std::unique_ptr<QObject> porteur_;
    bool nom_pris_ = false;
    std::mutex verrou_; // guards the two below
    std::function<void(std::vector<std::string>, std::string)> gestionnaire_;
    std::vector<Lancement> en_attente_; // launches received before a handler was installed
};

} // namespace plateforme
