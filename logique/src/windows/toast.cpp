// Windows toast notifications: the XML of the two toasts and the application id they are shown
// under. Kept as tested logic for a Windows layer; the Linux program does not use it.
#include "logique/windows/toast.h"

#include "logique/texte/notification.h"

namespace logique::windows {
namespace {

// The toast's texts: cut and filtered like every notification text, then escaped for XML.
std::string texte_toast(std::string_view texte) {
    return echapper_xml(texte_notification(texte));
}

} // namespace

std::string xml_notification_appel(std::string_view titre, std::string_view corps,
                                   std::string_view repondre, std::string_view refuser) {
    std::string xml = "<toast scenario=\"incomingCall\" launch=\"ouvrir\" "
                      "activationType=\"foreground\"><visual><binding "
                      "template=\"ToastGeneric\"><text>";
    xml += texte_toast(titre);
    xml += "</text><text>";
    xml += texte_toast(corps);
    xml += "</text></binding></visual><audio silent=\"true\"/><actions><action content=\"";
    xml += texte_toast(repondre);
    xml += "\" arguments=\"repondre\" activationType=\"foreground\"/><action content=\"";
    xml += texte_toast(refuser);
    xml += "\" arguments=\"refuser\" activationType=\"foreground\"/></actions></toast>";
    return xml;
}

std::string xml_notification_simple(std::string_view titre, std::string_view corps) {
    std::string xml = "<toast launch=\"ouvrir\" activationType=\"foreground\"><visual><binding "
                      "template=\"ToastGeneric\"><text>";
    xml += texte_toast(titre);
    xml += "</text><text>";
    xml += texte_toast(corps);
    xml += "</text></binding></visual></toast>";
    return xml;
}

std::string identifiant_notification(std::optional<std::string_view> chemin_programme,
                                     std::string_view identifiant_application) {
    const std::size_t separateur =
        chemin_programme ? chemin_programme->rfind('\\') : std::string_view::npos;
    if (separateur == std::string_view::npos) {
        return std::string(identifiant_powershell);
    }
    // A development build has no registered application id of its own.
    const std::string_view dossier = chemin_programme->substr(0, separateur);
    if (dossier.ends_with("\\debug") || dossier.ends_with("\\release")) {
        return std::string(identifiant_powershell);
    }
    return std::string(identifiant_application);
}

} // namespace logique::windows
