/*
 * Puts a page's permission requests to a decision function and hands its verdict back to the
 * engine. The Qt version picks one of two implementations at compile time: from 6.8 on, a
 * permission object carries the request and takes the answer; before that, the page itself is told
 * the answer for an origin and a feature. Both translate the engine's request kind into the same
 * names first, so the decision does not depend on the Qt version.
 */
#include "permissions_qt.h"

#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEnginePermission>
#include <QWebEngineProfile>
#endif

namespace plateforme {

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

namespace {

// A request for both devices gives two names and gets a single answer: PageWeb's decision needs
// each name accepted, so refusing the camera refuses the microphone too. The list must not be
// empty, because that decision starts from true and would grant a request without names.
std::vector<std::string> noms_permission(QWebEnginePermission::PermissionType type) {
    switch (type) {
    case QWebEnginePermission::PermissionType::MediaAudioCapture:
        return {"micro"};
    case QWebEnginePermission::PermissionType::MediaVideoCapture:
        return {"camera"};
    case QWebEnginePermission::PermissionType::MediaAudioVideoCapture:
        return {"micro", "camera"};
    default:
        return {"autre"};
    }
}

} // namespace

void repondre_permissions(QWebEnginePage& page, DecisionPermission decision) {
    // Qt 6.8 keeps answers on disk by default and then stops asking: the core's policy decides
    // every request, as with Qt 6.4, which kept nothing.
    page.profile()->setPersistentPermissionsPolicy(
        QWebEngineProfile::PersistentPermissionsPolicy::AskEveryTime);
    // The page is also the connection's context, so the handler and the decision it holds go away
    // with the page.
    QObject::connect(
        &page, &QWebEnginePage::permissionRequested, &page,
        [decision = std::move(decision)](QWebEnginePermission permission) {
            if (decision(permission.origin(), noms_permission(permission.permissionType()))) {
                permission.grant();
            } else {
                permission.deny();
            }
        });
}

#else

namespace {

// Keep these names identical to those of the Qt 6.8 branch.
std::vector<std::string> noms_permission(QWebEnginePage::Feature fonction) {
    switch (fonction) {
    case QWebEnginePage::MediaAudioCapture:
        return {"micro"};
    case QWebEnginePage::MediaVideoCapture:
        return {"camera"};
    case QWebEnginePage::MediaAudioVideoCapture:
        return {"micro", "camera"};
    default:
        return {"autre"};
    }
}

} // namespace

void repondre_permissions(QWebEnginePage& page, DecisionPermission decision) {
    QObject::connect(&page, &QWebEnginePage::featurePermissionRequested, &page,
                     [&page, decision = std::move(decision)](const QUrl& origine,
                                                             QWebEnginePage::Feature fonction) {
                         // The origin and feature go back unchanged, as they are what identifies
                         // the request being answered.
                         page.setFeaturePermission(origine, fonction,
                                                   decision(origine, noms_permission(fonction))
                                                       ? QWebEnginePage::PermissionGrantedByUser
                                                       : QWebEnginePage::PermissionDeniedByUser);
                     });
}

#endif

} // namespace plateforme
