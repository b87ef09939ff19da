// A separate launch of the program's single-copy guard, for the tests: the test program itself run
// again (the same executable, as a second launch of the program is), or the same code in another
// executable (aide_autre_programme.cpp), which the guard must refuse. Prints "premiere", "seconde",
// "refus : ..." (the name is held by another program) or "erreur : ..." on its first line.
// With --servir as first argument, a first copy stays up and prints each handed-over launch as
// "recu <arguments separated by |> @ <folder>" and each refused one as "refuse <log line>".
// With --appeler, no guard at all: it calls the running copy's method itself with its command
// line, as any client of the bus may, and prints "transmis" or "rejete <D-Bus error name>".
#include "bus/copie_unique_dbus.h"
#include "bus_de_test.h"
#include "fenetre/jeton_activation.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QStringList>
#include <filesystem>
#include <iostream>

namespace essais {

int aide_copie_unique(const std::vector<std::string>& arguments) {
    if (arguments.size() >= 2 && arguments[1] == "--appeler") {
        QStringList liste;
        for (const auto& argument : arguments) {
            liste << QString::fromStdString(argument);
        }
        auto appel = QDBusMessage::createMethodCall(
            plateforme::CopieUniqueDbus::nom_service(), plateforme::CopieUniqueDbus::chemin_objet(),
            QStringLiteral("fr.telephone.bureau.InstanceUnique"),
            QStringLiteral("SecondeInstance"));
        appel << liste << QStringLiteral("/") << QString();
        const auto reponse = QDBusConnection::sessionBus().call(appel);
        if (reponse.type() == QDBusMessage::ReplyMessage) {
            std::cout << "transmis" << std::endl;
        } else {
            std::cout << "rejete " << reponse.errorName().toStdString() << std::endl;
        }
        return 0;
    }
    plateforme::CopieUniqueDbus copie(
        plateforme::jeton_de_lancement(),
        [](const std::string& ligne) { std::cout << "refuse " << ligne << std::endl; });
    const auto prise = copie.prendre(arguments, std::filesystem::current_path().string());
    if (!prise) {
        const bool refus = prise.error().genre == coque::ErreurCopie::Genre::autre_programme;
        std::cout << (refus ? "refus : " : "erreur : ") << prise.error().detail << std::endl;
        return refus ? 3 : 2;
    }
    std::cout << (*prise ? "premiere" : "seconde") << std::endl;
    if (!*prise || arguments.size() < 2 || arguments[1] != "--servir") {
        return 0;
    }
    copie.sur_seconde_copie([](const std::vector<std::string>& recus, const std::string& dossier) {
        std::string ligne = "recu ";
        for (std::size_t i = 0; i < recus.size(); ++i) {
            ligne += (i ? "|" : "") + recus[i];
        }
        std::cout << ligne << " @ " << dossier << std::endl;
    });
    return QCoreApplication::exec();
}

} // namespace essais
