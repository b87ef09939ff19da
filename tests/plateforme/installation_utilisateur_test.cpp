// Which executables count as this program for the single-copy guard: the same file, or another
// version of the same per-user installation (an update runs beside the version that started it).
#include "mise_a_jour/installation_utilisateur.h"

#include <gtest/gtest.h>

namespace {

struct CasProgramme {
    const char* programme;
    const char* autre;
    bool meme;
};

TEST(MemeProgramme, LeFichierOuUneAutreVersionDeLaMemeInstallation) {
    const char* const installee =
        "/tmp/utilisateur/.local/share/telephone-bureau/versions/0.1.0/bin/tb";
    const CasProgramme cas[] = {
        {"/usr/bin/telephone-bureau", "/usr/bin/telephone-bureau", true},
        {"/usr/bin/telephone-bureau", "/usr/bin/python3.11", false},
        {"/usr/bin/telephone-bureau", "/tmp/usr/bin/telephone-bureau", false},
        {installee, installee, true},
        {installee, "/tmp/utilisateur/.local/share/telephone-bureau/versions/0.2.0/bin/tb", true},
        // Another installation, another program name, or a file beside the versions.
        {installee, "/tmp/utilisateur/autre/telephone-bureau/versions/0.2.0/bin/tb", false},
        {installee, "/tmp/utilisateur/.local/share/telephone-bureau/versions/0.2.0/bin/autre",
         false},
        {installee, "/tmp/utilisateur/.local/share/telephone-bureau/versions/0.2.0/libexec/tb",
         false},
        {installee, "/tmp/utilisateur/.local/share/telephone-bureau/versions/bin/tb", false},
        {installee, "/tmp/utilisateur/.local/share/telephone-bureau/versions/../bin/tb", false},
        {installee, "/tmp/utilisateur/.local/share/telephone-bureau/bin/tb", false},
        // Outside an installation, only the very same file.
        {"/opt/tb/bin/tb", "/opt/autre/bin/tb", false},
        {"/usr/bin/tb", "/tmp/utilisateur/.local/share/telephone-bureau/versions/0.2.0/bin/tb",
         false},
        {"relatif/versions/1/bin/tb", "relatif/versions/1/bin/tb", false},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(plateforme::meme_programme(c.programme, c.autre), c.meme)
            << c.programme << " / " << c.autre;
    }
}

} // namespace
