/*
 * Decides whether to add role_audio_appel to a list of audio properties, and builds the extended
 * list. The scanner nomme looks for media.role as a key first, so a role that is already set is
 * not overridden.
 */
#include "logique/role_audio.h"

namespace logique {
namespace {

constexpr std::string_view cle_role = "media.role";

bool espace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Whether the property list names `cle`: "key=value" items apart by white space, values bare or
// quoted with ' or " (as the sound library reads them).
bool nomme(std::string_view liste, std::string_view cle) {
    std::size_t i = 0;
    while (i < liste.size()) {
        while (i < liste.size() && espace(liste[i])) {
            ++i;
        }
        const auto debut = i;
        while (i < liste.size() && liste[i] != '=' && !espace(liste[i])) {
            ++i;
        }
        // The "=" is required, and quoted values are skipped whole below, so title="a
        // media.role=b" does not match.
        if (liste.substr(debut, i - debut) == cle && i < liste.size() && liste[i] == '=') {
            return true;
        }
        if (i < liste.size() && liste[i] == '=') {
            ++i;
            if (i < liste.size() && (liste[i] == '"' || liste[i] == '\'')) {
                const char guillemet = liste[i++];
                while (i < liste.size() && liste[i] != guillemet) {
                    // A backslash takes the next character with it, so an escaped quote does not
                    // end the value. The index may pass the end, which the loop tests allow for.
                    i += liste[i] == '\\' ? std::size_t{2} : std::size_t{1};
                }
                ++i;
            } else {
                while (i < liste.size() && !espace(liste[i])) {
                    ++i;
                }
            }
        }
    }
    return false;
}

} // namespace

std::optional<std::string> proprietes_audio_appel(std::optional<std::string_view> actuel,
                                                  bool role_fixe) {
    // nullopt tells the caller to leave the properties alone; otherwise an absent list counts as
    // empty.
    if (role_fixe || (actuel && nomme(*actuel, cle_role))) {
        return std::nullopt;
    }
    std::string valeur(actuel.value_or(""));
    if (!valeur.empty() && !espace(valeur.back())) {
        valeur += ' ';
    }
    valeur += role_audio_appel;
    return valeur;
}

} // namespace logique
