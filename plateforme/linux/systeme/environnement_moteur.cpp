#include "environnement_moteur.h"

#include "logique/arenes_memoire.h"
#include "logique/role_audio.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace plateforme {
namespace {

struct Variable {
    const char* nom;
    // Its new value from the user's (absent when unset), or nothing when it stays as it is.
    std::function<std::optional<std::string>(std::optional<std::string_view>)> pour_moteur;
    // Written once before any other thread runs, read only afterwards.
    bool changee = false;
    std::optional<QString> utilisateur;
};

std::array<Variable, 2>& variables() {
    static std::array<Variable, 2> table{
        Variable{"PULSE_PROP",
                 [](std::optional<std::string_view> actuel) {
                     return logique::proprietes_audio_appel(
                         actuel, qEnvironmentVariableIsSet("PULSE_PROP_media.role"));
                 },
                 false, std::nullopt},
        Variable{"MALLOC_ARENA_MAX",
                 [](std::optional<std::string_view> actuel) {
                     const bool reglages = qEnvironmentVariableIsSet("GLIBC_TUNABLES");
                     const std::string lus = qgetenv("GLIBC_TUNABLES").toStdString();
                     return logique::arenes_memoire_moteur(
                         actuel, reglages ? std::optional<std::string_view>(lus) : std::nullopt);
                 },
                 false, std::nullopt},
    };
    return table;
}

} // namespace

void preparer_environnement_moteur() {
    for (auto& variable : variables()) {
        const bool definie = qEnvironmentVariableIsSet(variable.nom);
        const std::string actuel = qgetenv(variable.nom).toStdString();
        const auto valeur =
            variable.pour_moteur(definie ? std::optional<std::string_view>(actuel) : std::nullopt);
        if (!valeur) {
            continue;
        }
        if (definie) {
            variable.utilisateur = QString::fromStdString(actuel);
        }
        variable.changee = true;
        qputenv(variable.nom, QByteArray::fromStdString(*valeur));
    }
}

QProcessEnvironment environnement_utilisateur() {
    auto environnement = QProcessEnvironment::systemEnvironment();
    for (const auto& variable : variables()) {
        if (!variable.changee) {
            continue;
        }
        const auto nom = QString::fromLatin1(variable.nom);
        if (variable.utilisateur) {
            environnement.insert(nom, *variable.utilisateur);
        } else {
            environnement.remove(nom);
        }
    }
    return environnement;
}

} // namespace plateforme
