// The page's permission requests (microphone, camera...) across Qt versions. Qt 6.8 replaced
// featurePermissionRequested, Feature and setFeaturePermission with QWebEnginePermission and
// deprecates them; Qt 6.4 (Debian 12) has only those. This file alone knows both.
// Remove it, and connect QWebEnginePage::permissionRequested in PageWeb, once the oldest Qt
// supported is 6.8 (when Debian 12 is no longer supported).
#pragma once

#include <QWebEnginePage>
#include <functional>
#include <string>
#include <vector>

namespace plateforme {

// The origin asking and the names of what it asks, as the core's permission policy knows them
// ("micro", "camera", "autre"); true grants the request, false denies it.
using DecisionPermission =
    std::function<bool(const QUrl& origine, const std::vector<std::string>& noms)>;

// Answers every permission request of `page` at once with `decision`: the engine leaves an
// unanswered one pending forever (getUserMedia would never settle).
void repondre_permissions(QWebEnginePage& page, DecisionPermission decision);

} // namespace plateforme
