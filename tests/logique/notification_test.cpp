#include "logique/notification.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using logique::texte_notification;

std::string repeter(std::string_view motif, std::size_t fois) {
    std::string s;
    for (std::size_t i = 0; i < fois; ++i) {
        s += motif;
    }
    return s;
}

TEST(Notification, TexteEchappeEtFiltre) {
    const struct {
        std::string entree, attendu;
    } cas[] = {
        {"Jean Dupont", "Jean Dupont"},
        {"<b>A & B</b>", "&lt;b&gt;A &amp; B&lt;/b&gt;"},
        {"l'appel \"urgent\"", "l&apos;appel &quot;urgent&quot;"},
        {"&amp;", "&amp;amp;"},
        {"a\x1B[31mb", "a[31mb"},
        {"ligne 1\nligne 2\r\tfin", "ligne 1\nligne 2\r\tfin"},
        {std::string("a\0b\x01\x1F\x7F", 6) + "c", "abc"},
        {"a\u0080\u0085\u009Fb\u00A0c", "ab\u00A0c"},
        {"  blancs gardés  ", "  blancs gardés  "},
        {"\xFF"
         "abc\xC3",
         "\uFFFDabc\uFFFD"},
        {"\U0001F4DE Appel", "\U0001F4DE Appel"},
        {"", ""},
    };
    for (const auto& c : cas) {
        const std::vector<char> tampon(c.entree.begin(), c.entree.end());
        EXPECT_EQ(texte_notification(std::string_view(tampon.data(), tampon.size())), c.attendu)
            << c.entree;
    }
}

TEST(Notification, TexteCoupeA120Caracteres) {
    const struct {
        std::string entree, attendu;
    } cas[] = {
        {std::string(200, 'a'), std::string(120, 'a')},
        {std::string(120, 'a'), std::string(120, 'a')},
        // Characters, not bytes.
        {repeter("é", 200), repeter("é", 120)},
        {repeter("\U0001F4DE", 121), repeter("\U0001F4DE", 120)},
        // Dropped control characters still count towards the 120.
        {repeter("\x1B", 10) + std::string(200, 'a'), std::string(110, 'a')},
        // Escaping makes the text longer but does not change the count.
        {std::string(200, '&'), repeter("&amp;", 120)},
        // An invalid byte counts as one character.
        {std::string(119, 'a') + "\xFF"
                                 "bc",
         std::string(119, 'a') + "\uFFFD"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(texte_notification(c.entree), c.attendu);
    }
}

TEST(Notification, XmlAppel) {
    EXPECT_EQ(logique::xml_notification_appel("Jean <Dupont>", "06 12\n34",
                                              "R\u00E9pondre \"vite\"", "Refuser l'appel"),
              "<toast scenario=\"incomingCall\" launch=\"ouvrir\" activationType=\"foreground\">"
              "<visual><binding template=\"ToastGeneric\"><text>Jean &lt;Dupont&gt;</text>"
              "<text>06 12\n34</text></binding></visual><audio silent=\"true\"/><actions>"
              "<action content=\"R\u00E9pondre &quot;vite&quot;\" arguments=\"repondre\" "
              "activationType=\"foreground\"/><action content=\"Refuser l&apos;appel\" "
              "arguments=\"refuser\" activationType=\"foreground\"/></actions></toast>");
}

TEST(Notification, XmlSimple) {
    EXPECT_EQ(logique::xml_notification_simple(std::string(200, 'T'), "A\x1B"
                                                                      "&B"),
              "<toast launch=\"ouvrir\" activationType=\"foreground\"><visual><binding "
              "template=\"ToastGeneric\"><text>" +
                  std::string(120, 'T') + "</text><text>A&amp;B</text></binding></visual></toast>");
    EXPECT_EQ(logique::xml_notification_simple("", ""),
              "<toast launch=\"ouvrir\" activationType=\"foreground\"><visual><binding "
              "template=\"ToastGeneric\"><text></text><text></text></binding></visual></toast>");
}

TEST(Notification, IdentifiantApplication) {
    constexpr std::string_view id = "fr.exemple.bureau";
    const std::string powershell(logique::identifiant_powershell);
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
        EXPECT_EQ(logique::identifiant_notification(c.chemin, id), c.attendu)
            << c.chemin.value_or("(unknown)");
    }
}

} // namespace
