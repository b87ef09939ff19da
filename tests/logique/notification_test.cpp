/*
 * Checks how notification text is prepared, in two independent steps. One filters a string: it
 * drops control characters, replaces invalid UTF-8, cuts at 120 characters and leaves markup as it
 * is. The other escapes XML special characters, so filtered text still needs that step before it
 * goes into XML.
 */
#include "logique/texte/notification.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using logique::texte_notification;

// Repeats a whole byte sequence, which std::string(n, c) cannot do for a character such as é that
// takes several bytes in UTF-8.
std::string repeter(std::string_view motif, std::size_t fois) {
    std::string s;
    for (std::size_t i = 0; i < fois; ++i) {
        s += motif;
    }
    return s;
}

TEST(Notification, TexteFiltre) {
    const struct {
        std::string entree, attendu;
    } cas[] = {
        {"Jean Dupont", "Jean Dupont"},
        // Plain text: markup and entities reach the platform as they were written.
        {"<b>A & B</b>", "<b>A & B</b>"},
        {"l'appel \"urgent\"", "l'appel \"urgent\""},
        {"&amp;", "&amp;"},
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
        // Copies the bytes into a vector of their exact size, with no terminating zero, so the
        // function has to rely on the view's length.
        const std::vector<char> tampon(c.entree.begin(), c.entree.end());
        EXPECT_EQ(texte_notification(std::string_view(tampon.data(), tampon.size())), c.attendu)
            << c.entree;
    }
}

// The limit counts characters read: 200 é are 400 bytes and come out as 240, and ten dropped
// escapes leave room for 110 letters.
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
        // An invalid byte counts as one character.
        {std::string(119, 'a') + "\xFF"
                                 "bc",
         std::string(119, 'a') + "\uFFFD"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(texte_notification(c.entree), c.attendu);
    }
}

TEST(Notification, EchappementXml) {
    EXPECT_EQ(logique::echapper_xml("<b>A & B</b>"), "&lt;b&gt;A &amp; B&lt;/b&gt;");
    EXPECT_EQ(logique::echapper_xml("l'appel \"urgent\""), "l&apos;appel &quot;urgent&quot;");
    // An ampersand is escaped even when it already begins an entity, so escaping twice changes the
    // text.
    EXPECT_EQ(logique::echapper_xml("&amp;"), "&amp;amp;");
    EXPECT_EQ(logique::echapper_xml("\U0001F4DE é"), "\U0001F4DE é");
}

} // namespace
