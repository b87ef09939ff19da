// A separate launch of the program's single-copy guard, for the tests. Prints "premiere",
// "seconde" or "erreur : ..." on its first line. With --servir as first argument, a first copy
// stays up and prints each handed-over launch as "recu <arguments separated by |> @ <folder>".
#include "bus/copie_unique_dbus.h"
#include "fenetre/jeton_activation.h"

#include <QCoreApplication>
#include <filesystem>
#include <iostream>

int main(int argc, char* argv[]) {
    const std::vector<std::string> arguments(argv, argv + argc);
    QCoreApplication application(argc, argv);
    plateforme::CopieUniqueDbus copie(plateforme::jeton_de_lancement());
    const auto prise = copie.prendre(arguments, std::filesystem::current_path().string());
    if (!prise) {
        std::cout << "erreur : " << prise.error() << std::endl;
        return 2;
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
