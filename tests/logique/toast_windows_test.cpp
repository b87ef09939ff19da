/*
 * Checks the XML of Windows notifications and the choice of the application identifier they are
 * sent under. The XML is compared as one string, so attribute order and the arguments values
 * count: ouvrir, repondre and refuser are the words that tell the actions apart.
 */
#include "logique/windows/toast.h"

#include <gtest/gtest.h>
#include <string>

namespace {

namespace windows = logique::windows;

// Caller text lands in elements and button labels in attributes, and both are escaped, quotes and
// apostrophes included. A newline in the number is kept.
TEST(ToastWindows, XmlAppel) {
    EXPECT_EQ(windows::xml_notification_appel("Jean <Dupont>", "06 12\n34",
                                              "R\u00E9pondre \"vite\"", "Refuser l'appel"),
              "<toast scenario=\"incomingCall\" launch=\"ouvrir\" activationType=\"foreground\">"
              "<visual><binding template=\"ToastGeneric\"><text>Jean &lt;Dupont&gt;</text>"
              "<text>06 12\n34</text></binding></visual><audio silent=\"true\"/><actions>"
              "<action content=\"R\u00E9pondre &quot;vite&quot;\" arguments=\"repondre\" "
              "activationType=\"foreground\"/><action content=\"Refuser l&apos;appel\" "
              "arguments=\"refuser\" activationType=\"foreground\"/></actions></toast>");
}

// The 200-letter title is cut to 120, and the escape character 0x1B, which XML 1.0 does not allow,
// is dropped. Empty texts still produce both text elements.
TEST(ToastWindows, XmlSimple) {
    EXPECT_EQ(windows::xml_notification_simple(std::string(200, 'T'), "A\x1B"
                                                                      "&B"),
              "<toast launch=\"ouvrir\" activationType=\"foreground\"><visual><binding "
              "template=\"ToastGeneric\"><text>" +
                  std::string(120, 'T') + "</text><text>A&amp;B</text></binding></visual></toast>");
    EXPECT_EQ(windows::xml_notification_simple("", ""),
              "<toast launch=\"ouvrir\" activationType=\"foreground\"><visual><binding "
              "template=\"ToastGeneric\"><text></text><text></text></binding></visual></toast>");
}

// A program whose own folder is named exactly release or debug gets the PowerShell identifier, and
// so does one whose folder is unknown. Only the last folder counts: release\bin keeps the
// application's own identifier, as does a program at the root of a drive.
TEST(ToastWindows, IdentifiantApplication) {
    constexpr std::string_view id = "fr.exemple.bureau";
    const std::string powershell(windows::identifiant_powershell);
    EXPECT_EQ(powershell,
              "{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\WindowsPowerShell\\v1.0\\powershell.exe");
    const struct {
        std::optional<std::string_view> chemin;
        std::string attendu;
    } cas[] = {
        {R"(C:\Program Files\Telephone\telephone.exe)", std::string(id)},
        {R"(C:\src\telephone\target\release\telephone.exe)", powershell},
        {R"(C:\src\telephone\target\debug\telephone.exe)", powershell},
        // Case-sensitive, and the whole last folder name.
        {R"(C:\src\telephone\target\Release\telephone.exe)", std::string(id)},
        {R"(C:\src\telephone\target\DEBUG\telephone.exe)", std::string(id)},
        {R"(C:\src\prerelease\telephone.exe)", std::string(id)},
        {R"(C:\release\bin\telephone.exe)", std::string(id)},
        {R"(\release\telephone.exe)", powershell},
        {R"(C:\telephone.exe)", std::string(id)},
        // No parent folder can be told.
        {"telephone.exe", powershell},
        {"", powershell},
        {std::nullopt, powershell},
    };
    for (const auto& c : cas) {
        // The path is added to the message because several rows expect the same identifier.
        EXPECT_EQ(windows::identifiant_notification(c.chemin, id), c.attendu)
            << c.chemin.value_or("(unknown)");
    }
}

} // namespace
