/*
 * Builds the XML of Windows toast notifications and chooses the application id to show them under.
 * Both builders join fixed markup with the caller's texts, each of which first goes through the
 * same filter that cuts, drops control characters and escapes. The id is chosen separately, from
 * the folder the program runs in.
 */
#include "logique/notification.h"

#include "logique/texte.h"

namespace logique {
namespace {

// XML 1.0 forbids the control characters below 0x20 other than tab, line feed and carriage return;
// DEL and the range 0x80 to 0x9F are dropped as well.
bool est_controle(char32_t c) noexcept {
    return (c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r') || (c >= 0x7F && c <= 0x9F);
}

void ajouter_echappe(std::string& xml, char32_t c) {
    switch (c) {
    case U'&':
        xml += "&amp;";
        break;
    case U'<':
        xml += "&lt;";
        break;
    case U'>':
        xml += "&gt;";
        break;
    case U'"':
        xml += "&quot;";
        break;
    case U'\'':
        xml += "&apos;";
        break;
    default:
        ajouter_utf8(xml, c);
    }
}

} // namespace

// The limit counts decoded input characters, not bytes or escaped output: with a limit of 3,
// "a&bc" becomes "a&amp;b". Dropped control characters count too. Cutting after decoding and
// before escaping means neither a character nor an entity can be split.
std::string texte_notification(std::string_view texte, std::size_t longueur_max) {
    const std::u32string caracteres = decoder_utf8(texte);
    std::string xml;
    xml.reserve(texte.size());
    for (std::size_t i = 0; i < caracteres.size() && i < longueur_max; ++i) {
        if (!est_controle(caracteres[i])) {
            ajouter_echappe(xml, caracteres[i]);
        }
    }
    return xml;
}

std::string xml_notification_appel(std::string_view titre, std::string_view corps,
                                   std::string_view repondre, std::string_view refuser) {
    std::string xml = "<toast scenario=\"incomingCall\" launch=\"ouvrir\" "
                      "activationType=\"foreground\"><visual><binding "
                      "template=\"ToastGeneric\"><text>";
    xml += texte_notification(titre);
    xml += "</text><text>";
    xml += texte_notification(corps);
    xml += "</text></binding></visual><audio silent=\"true\"/><actions><action content=\"";
    // This text lands inside a double-quoted attribute, so the escaping of quotes matters here,
    // not just that of '<' and '&'.
    xml += texte_notification(repondre);
    xml += "\" arguments=\"repondre\" activationType=\"foreground\"/><action content=\"";
    xml += texte_notification(refuser);
    xml += "\" arguments=\"refuser\" activationType=\"foreground\"/></actions></toast>";
    return xml;
}

std::string xml_notification_simple(std::string_view titre, std::string_view corps) {
    std::string xml = "<toast launch=\"ouvrir\" activationType=\"foreground\"><visual><binding "
                      "template=\"ToastGeneric\"><text>";
    xml += texte_notification(titre);
    xml += "</text><text>";
    xml += texte_notification(corps);
    xml += "</text></binding></visual></toast>";
    return xml;
}

std::string identifiant_notification(std::optional<std::string_view> chemin_programme,
                                     std::string_view identifiant_application) {
    const std::size_t separateur =
        chemin_programme ? chemin_programme->rfind('\\') : std::string_view::npos;
    // No path, or a path without a backslash, gives no folder to judge by and takes the fallback
    // id.
    if (separateur == std::string_view::npos) {
        return std::string(identifiant_powershell);
    }
    // A development build has no registered application id of its own.
    const std::string_view dossier = chemin_programme->substr(0, separateur);
    // The folder has lost its last backslash, so "C:\x\debug\app.exe" is tested as "C:\x\debug".
    // The comparison is case-sensitive.
    if (dossier.ends_with("\\debug") || dossier.ends_with("\\release")) {
        return std::string(identifiant_powershell);
    }
    return std::string(identifiant_application);
}

} // namespace logique
