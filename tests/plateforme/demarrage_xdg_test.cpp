// Launch at sign-in as an XDG autostart entry: the Exec line, the reading of entries switched
// off by the desktop, and the real file in a temporary configuration folder.
#include "systeme/demarrage_xdg.h"
#include "systeme/entree_autostart.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

namespace {

// What a launcher does with an Exec value: string escapes first, then the quoting, then the
// "%%" field code.
std::vector<std::string> lire_exec(std::string_view valeur) {
    // First pass undoes the string escapes. An escaped character other than s, n, t or r stands
    // for itself, so four backslashes in the file become two here and one after the quoting pass.
    // A lone backslash at the very end has nothing to escape and is kept.
    std::string texte;
    for (std::size_t i = 0; i < valeur.size(); ++i) {
        if (valeur[i] == '\\' && i + 1 < valeur.size()) {
            const char c = valeur[++i];
            texte.push_back(c == 's'   ? ' '
                            : c == 'n' ? '\n'
                            : c == 't' ? '\t'
                            : c == 'r' ? '\r'
                                       : c);
        } else {
            texte.push_back(valeur[i]);
        }
    }
    // Second pass cuts the text into words at the spaces that stand outside quotes.
    std::vector<std::string> mots;
    std::string mot;
    // Tells an empty quoted word, which counts, from no word at all, so several spaces in a row
    // add nothing to the list.
    bool dans_mot = false;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const char c = texte[i];
        if (c == ' ') {
            if (dans_mot) {
                mots.push_back(mot);
            }
            mot.clear();
            dans_mot = false;
        } else if (c == '"') {
            dans_mot = true;
            // Stops on the closing quote, which the outer loop's own increment then skips. An
            // unclosed quote simply runs to the end of the text.
            for (++i; i < texte.size() && texte[i] != '"'; ++i) {
                // Between quotes a backslash escapes only the double quote, the backquote, the
                // dollar and itself; before any other character it is an ordinary backslash and
                // stays in the word.
                if (texte[i] == '\\' && i + 1 < texte.size() &&
                    std::string_view("\"`$\\").find(texte[i + 1]) != std::string_view::npos) {
                    ++i;
                }
                mot.push_back(texte[i]);
            }
        } else {
            dans_mot = true;
            mot.push_back(c);
        }
    }
    // The last word has no space after it to push it.
    if (dans_mot) {
        mots.push_back(mot);
    }
    // Third pass turns "%%" into "%", word by word: the first sign is copied and the second
    // skipped, so "%%%%" gives "%%". A single "%" before another character is left as it is.
    for (auto& m : mots) {
        std::string sans_codes;
        for (std::size_t i = 0; i < m.size(); ++i) {
            sans_codes.push_back(m[i]);
            if (m[i] == '%' && i + 1 < m.size() && m[i + 1] == '%') {
                ++i;
            }
        }
        m = sans_codes;
    }
    return mots;
}

TEST(EntreeAutostart, ValeurExec) {
    struct Cas {
        std::string programme;
        std::string attendu;
    };
    // The expected values carry two layers. Quoting puts a backslash before a quote, dollar,
    // backquote or backslash, then the string escape doubles each backslash: a"b becomes a\"b,
    // then a\\"b in the file, and one backslash in the path ends as four. A tab gets only the
    // string escape. A percent sign is doubled without calling for quotes, while a space, an
    // apostrophe or an equals sign does call for them.
    const Cas cas[] = {
        {"/usr/bin/telephone-bureau", "/usr/bin/telephone-bureau --minimise"},
        {"/opt/Mon Téléphone/tel", "\"/opt/Mon Téléphone/tel\" --minimise"},
        {"/opt/100%/tel", "/opt/100%%/tel --minimise"},
        {"/opt/a\"b/tel", "\"/opt/a\\\\\"b/tel\" --minimise"},
        {"/opt/$HOME/tel", "\"/opt/\\\\$HOME/tel\" --minimise"},
        {"/opt/a\\b/tel", "\"/opt/a\\\\\\\\b/tel\" --minimise"},
        {"/opt/a`b/tel", "\"/opt/a\\\\`b/tel\" --minimise"},
        {"/opt/l'appli/tel", "\"/opt/l'appli/tel\" --minimise"},
        {"/opt/x=y/tel", "\"/opt/x=y/tel\" --minimise"},
        {"/opt/a\tb/tel", "\"/opt/a\\tb/tel\" --minimise"},
    };
    for (const auto& [programme, attendu] : cas) {
        const auto valeur = plateforme::valeur_exec(programme, {"--minimise"});
        // Fatal, because the next line dereferences the result.
        ASSERT_TRUE(valeur) << programme;
        EXPECT_EQ(*valeur, attendu) << programme;
    }
}

TEST(EntreeAutostart, ValeurExecRelueParUnLanceur) {
    // Each path must come back as exactly one word, unchanged, followed by the option. The path
    // holding "%%" is the one that proves the doubling: written as it stands, it would be read
    // back as a single "%".
    for (const std::string programme :
         {"/opt/tout ensemble \" ` $ \\ % ' ; & | < > ~ * ? # ( ) = %f/tel", "/a\nb/tel",
          "/simple/tel", "/fin\\/tel", "/opt/%%/tel"}) {
        const auto valeur = plateforme::valeur_exec(programme, {"--minimise"});
        ASSERT_TRUE(valeur) << programme;
        // A raw line break would end the Exec line inside the entry file, so it may appear only in
        // its escaped form.
        EXPECT_EQ(valeur->find('\n'), std::string::npos);
        EXPECT_EQ(lire_exec(*valeur), (std::vector<std::string>{programme, "--minimise"}))
            << *valeur;
    }
}

TEST(EntreeAutostart, CheminNonUtf8Refuse) {
    // The bytes 0xFF and 0xFE never occur in valid UTF-8. Such a path must be refused with a
    // message rather than written into the entry.
    const auto valeur = plateforme::valeur_exec("/opt/\xff\xfe/tel", {"--minimise"});
    ASSERT_FALSE(valeur);
    EXPECT_FALSE(valeur.error().empty());
}

TEST(EntreeAutostart, EntreeActive) {
    struct Cas {
        std::string contenu;
        bool active;
    };
    // The cases fix these reading rules: only keys of the [Desktop Entry] group count, and without
    // that group the entry is off. Blanks and a carriage return around a key or value are dropped,
    // and "True" and "1" count as true. The last of two equal keys wins, an unknown value leaves
    // the entry on, and a comment or a localised key such as Hidden[fr] does not switch it off.
    const Cas cas[] = {
        {plateforme::contenu_entree("Téléphone", "/usr/bin/t --minimise"), true},
        {"[Desktop Entry]\nType=Application\nExec=t\n", true},
        {"[Desktop Entry]\nHidden=true\n", false},
        {"[Desktop Entry]\r\nHidden = True\r\n", false},
        {"[Desktop Entry]\nHidden=1\n", false},
        {"[Desktop Entry]\nHidden=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\n  X-GNOME-Autostart-enabled\t=  false  \n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\nX-GNOME-Autostart-enabled=true\n",
         true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=peut-etre\n", true},
        {"[Desktop Entry]\n# Hidden=true\n", true},
        {"[Desktop Entry]\nHidden[fr]=true\n", true},
        {"[Desktop Entry]\nExec=t\n[Desktop Action autre]\nHidden=true\n", true},
        {"[Desktop Action autre]\nHidden=true\n[Desktop Entry]\nExec=t\n", true},
        {"[Autre]\nExec=t\n", false},
        {"Exec=t\n", false},
        {"", false},
    };
    for (const auto& [contenu, active] : cas) {
        EXPECT_EQ(plateforme::entree_active(contenu), active) << contenu;
    }
}

// Sets an environment variable for the life of the object.
class Variable {
public:
    // An empty optional means that the variable is unset for that time. The old value is copied
    // before the change, since the pointer from getenv may no longer be valid after setenv or
    // unsetenv.
    Variable(const char* nom, const std::optional<std::string>& valeur) : nom_(nom) {
        if (const char* ancienne = std::getenv(nom)) {
            ancienne_ = ancienne;
        }
        poser(valeur);
    }
    // A copy would restore the old value a second time, possibly over a later setting.
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;
    // Objects in nested scopes are destroyed in reverse order, so each one puts back what it
    // found. A variable that did not exist before is unset again.
    ~Variable() { poser(ancienne_); }

private:
    void poser(const std::optional<std::string>& valeur) {
        if (valeur) {
            // The last argument asks for an existing value to be replaced.
            setenv(nom_, valeur->c_str(), 1);
        } else {
            unsetenv(nom_);
        }
    }
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* nom_;
    std::optional<std::string> ancienne_;
};

// A file that cannot be opened gives an empty string, which then fails the comparison with the
// expected text.
std::string lire(const std::filesystem::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream contenu;
    contenu << f.rdbuf();
    return contenu.str();
}

class DemarrageXdgTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dossier_.isValid()); }
    [[nodiscard]] std::filesystem::path racine() const { return dossier_.path().toStdString(); }

    // Removed with its contents when the fixture is destroyed, which comes after the test's own
    // locals have restored the environment.
    QTemporaryDir dossier_;
};

TEST_F(DemarrageXdgTest, EcrireLireRetirer) {
    // The "config" folder does not exist yet, so switching on has to create both it and
    // "autostart".
    const Variable xdg("XDG_CONFIG_HOME", (racine() / "config").string());
    const auto entree = racine() / "config" / "autostart" / "fr.telephone.bureau.desktop";
    ASSERT_EQ(plateforme::DemarrageXdg::chemin_entree(), entree);
    plateforme::DemarrageXdg demarrage("/opt/Mon Téléphone/telephone-bureau");

    EXPECT_EQ(demarrage.actif(), false); // not even the folder yet
    ASSERT_TRUE(demarrage.changer(true));
    EXPECT_EQ(demarrage.actif(), true);
    EXPECT_EQ(lire(entree), "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=Téléphone\n"
                            "Exec=\"/opt/Mon Téléphone/telephone-bureau\" --minimise\n"
                            "X-GNOME-Autostart-enabled=true\n");
    // No temporary file may stay beside the entry once the write is done.
    EXPECT_FALSE(std::filesystem::exists(entree.string() + ".tmp"));

    ASSERT_TRUE(demarrage.changer(false));
    EXPECT_FALSE(std::filesystem::exists(entree));
    EXPECT_EQ(demarrage.actif(), false);
    EXPECT_TRUE(demarrage.changer(false)); // removing a missing entry is no error
}

TEST_F(DemarrageXdgTest, EntreeCoupeeParLeBureauPuisRetablie) {
    const Variable xdg("XDG_CONFIG_HOME", racine().string());
    plateforme::DemarrageXdg demarrage("/usr/bin/telephone-bureau");
    ASSERT_TRUE(demarrage.changer(true));
    // The appending streams in this test are temporaries, closed at the end of their statement, so
    // the added line is in the file before actif() reads it.
    const auto entree = *plateforme::DemarrageXdg::chemin_entree();
    // What a desktop's start-up settings write when the user turns the program off there.
    std::ofstream(entree, std::ios::app) << "X-GNOME-Autostart-enabled=false\n";
    EXPECT_EQ(demarrage.actif(), false);
    // Switching on again must do its work even though the entry file already exists, because the
    // line appended above has turned it off.
    ASSERT_TRUE(demarrage.changer(true));
    EXPECT_EQ(demarrage.actif(), true);
    // The entry has a single group, so a line added at the end still belongs to [Desktop Entry].
    std::ofstream(entree, std::ios::app) << "Hidden=true\n";
    EXPECT_EQ(demarrage.actif(), false);
}

TEST_F(DemarrageXdgTest, DossierDeConfiguration) {
    // Stays in force for both blocks below, whose own variable is restored at the end of each.
    const Variable maison("HOME", racine().string());
    {
        // A relative XDG_CONFIG_HOME is invalid and ignored.
        const Variable xdg("XDG_CONFIG_HOME", "relatif/config");
        EXPECT_EQ(plateforme::DemarrageXdg::chemin_entree(),
                  racine() / ".config" / "autostart" / "fr.telephone.bureau.desktop");
    }
    {
        // With the variable unset, ".config" under HOME is used, and the folders are created on
        // the way.
        const Variable xdg("XDG_CONFIG_HOME", std::nullopt);
        plateforme::DemarrageXdg demarrage("/usr/bin/telephone-bureau");
        ASSERT_TRUE(demarrage.changer(true));
        EXPECT_TRUE(std::filesystem::exists(racine() / ".config" / "autostart" /
                                            "fr.telephone.bureau.desktop"));
    }
    const Variable xdg("XDG_CONFIG_HOME", std::nullopt);
    // Hides the HOME set above until the end of the test. With neither variable there is no
    // configuration folder to name, so switching on has to fail.
    const Variable sans_maison("HOME", std::nullopt);
    plateforme::DemarrageXdg demarrage("/usr/bin/telephone-bureau");
    EXPECT_FALSE(demarrage.actif());
    EXPECT_FALSE(demarrage.changer(true));
}

TEST_F(DemarrageXdgTest, EcritureImpossibleSignalee) {
    const Variable xdg("XDG_CONFIG_HOME", racine().string());
    // A file where the autostart folder should be: fails even for root.
    std::ofstream(racine() / "autostart") << "x";
    plateforme::DemarrageXdg demarrage("/usr/bin/telephone-bureau");
    const auto change = demarrage.changer(true);
    ASSERT_FALSE(change);
    // The message has to name the path that could not be used, not just report a failure.
    EXPECT_NE(change.error().find("autostart"), std::string::npos) << change.error();
    EXPECT_EQ(demarrage.actif(), false);
    EXPECT_TRUE(demarrage.changer(false)); // no entry can be there
}

TEST_F(DemarrageXdgTest, CheminDeProgrammeRelatifRefuse) {
    const Variable xdg("XDG_CONFIG_HOME", racine().string());
    // An entry needs the full path of the program. A bare name is refused, and no active entry may
    // be left behind.
    plateforme::DemarrageXdg demarrage("telephone-bureau");
    EXPECT_FALSE(demarrage.changer(true));
    EXPECT_EQ(demarrage.actif(), false);
}

} // namespace
