/*
 * Keeps the panel's latest activation token and hands it out once, or an empty string when it is
 * too old.
 */
#include "jeton_panneau.h"

#include <utility>

namespace plateforme {

void JetonPanneau::recevoir(const QString& jeton) {
    jeton_ = jeton;
    age_.start();
}

QString JetonPanneau::prendre() {
    auto jeton = std::exchange(jeton_, QString());
    if (jeton.isEmpty() || std::chrono::milliseconds(age_.elapsed()) > validite_) {
        return {};
    }
    return jeton;
}

} // namespace plateforme
