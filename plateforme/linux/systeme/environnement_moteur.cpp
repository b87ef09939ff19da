/*
 * Changes two environment variables for the processes started later, and rebuilds the user's own
 * environment on request. A single table holds, for each variable, the rule that computes its new
 * value and what is needed to undo it. The preparation fills that table once; later calls only
 * read it, which is why they need no lock.
 */
#include "environnement_moteur.h"

#include "logique/arenes_memoire.h"
#include "logique/role_audio.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace plateforme {
namespace {

// A variable's value, absent when it is unset (set and empty is a value).
std::optional<std::string> valeur_de(const char* nom) {
    return qEnvironmentVariableIsSet(nom) ? std::optional(qgetenv(nom).toStdString())
                                          : std::nullopt;
}

// The view borrows the string inside the optional, which must outlive it.
std::optional<std::string_view> vue(const std::optional<std::string>& valeur) {
    return valeur ? std::optional<std::string_view>(*valeur) : std::nullopt;
}

struct Variable {
    const char* nom;
    // Its new value from the user's (absent when unset), or nothing when it stays as it is.
    std::optional<std::string> (*pour_moteur)(std::optional<std::string_view> actuel);
    // Written once before any other thread runs, read only afterwards.
    bool changee = false;
    // Empty with changee set means that the user had not set the variable, so undoing the change
    // removes it.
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
                     // The temporary string behind this view lives until the end of the full
                     // expression, so it is still there during the call.
                     return logique::arenes_memoire_moteur(actuel,
                                                           vue(valeur_de("GLIBC_TUNABLES")));
                 },
                 false, std::nullopt},
    };
    return table;
}

} // namespace

void preparer_environnement_moteur() {
    for (auto& variable : variables()) {
        const auto actuel = valeur_de(variable.nom);
        const auto valeur = variable.pour_moteur(vue(actuel));
        if (!valeur) {
            continue;
        }
        // The user's value is kept before qputenv overwrites it; an empty but set value is kept as
        // well.
        if (actuel) {
            variable.utilisateur = QString::fromStdString(*actuel);
        }
        variable.changee = true;
        qputenv(variable.nom, QByteArray::fromStdString(*valeur));
    }
}

QProcessEnvironment environnement_utilisateur() {
    auto environnement = QProcessEnvironment::systemEnvironment();
    for (const auto& variable : variables()) {
        // An unchanged variable still has the user's value in the system environment.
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
