/*
 * Adds the call role to PULSE_PROP in the program's own environment, and gives back an environment
 * with that change undone. The first function records what the user had in two variables, which
 * the second reads to restore or remove the value.
 */
#include "son_appel.h"

#include "logique/role_audio.h"

#include <optional>
#include <string>

namespace plateforme {
namespace {

const QString variable_proprietes = QStringLiteral("PULSE_PROP");

// Written once before any other thread runs, read only afterwards.
bool role_ajoute = false;
// Stays empty when PULSE_PROP was unset, which makes the undoing remove it.
std::optional<QString> proprietes_utilisateur;

} // namespace

void marquer_son_appel() {
    const bool definie = qEnvironmentVariableIsSet("PULSE_PROP");
    // qgetenv gives an empty array for an unset variable too, so definie carries the difference.
    const std::string proprietes = qgetenv("PULSE_PROP").toStdString();
    const auto avec_role = logique::proprietes_audio_appel(
        definie ? std::optional<std::string_view>(proprietes) : std::nullopt,
        qEnvironmentVariableIsSet("PULSE_PROP_media.role"));
    if (!avec_role) {
        return;
    }
    if (definie) {
        proprietes_utilisateur = QString::fromStdString(proprietes);
    }
    role_ajoute = true;
    qputenv("PULSE_PROP", QByteArray::fromStdString(*avec_role));
}

QProcessEnvironment environnement_utilisateur() {
    auto environnement = QProcessEnvironment::systemEnvironment();
    if (role_ajoute) {
        if (proprietes_utilisateur) {
            environnement.insert(variable_proprietes, *proprietes_utilisateur);
        } else {
            environnement.remove(variable_proprietes);
        }
    }
    return environnement;
}

} // namespace plateforme
