// Cross-check with the reference minisign tool: keys and signatures it makes are accepted, and
// any change to what it signed is refused.
#include "encodage_base64.h"
#include "logique/mise_a_jour/minisign.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using logique::AlgorithmeMinisign;
using logique::lire_cle_minisign;
using logique::lire_signature_minisign;
using logique::verifier_minisign;
using logique::verifier_minisign_fichier;
using Octets = std::vector<std::uint8_t>;

// Walks PATH one entry at a time and returns the first regular file named minisign. With
// "/usr/bin:/bin", the colon is at 8, so 9 characters are dropped and "/bin" is left; the next
// search finds no colon and takes the rest. An unset PATH is treated as empty and gives nullopt.
std::optional<fs::path> trouver_minisign() {
    const char* chemins = std::getenv("PATH");
    std::string_view reste = chemins != nullptr ? chemins : "";
    while (!reste.empty()) {
        const std::size_t fin = reste.find(':');
        const fs::path candidat = fs::path(reste.substr(0, fin)) / "minisign";
        // With an error code, an entry that cannot be examined counts as not found instead of
        // throwing.
        std::error_code erreur;
        if (fs::is_regular_file(candidat, erreur)) {
            return candidat;
        }
        // Without the npos case, npos + 1 would wrap to 0, nothing would be removed and the loop
        // would never end.
        reste.remove_prefix(fin == std::string_view::npos ? reste.size() : fin + 1);
    }
    return std::nullopt;
}

// Binary mode keeps line ends and bytes as they are on disk. A file that cannot be opened gives an
// empty string, which shows up later as a parse failure.
std::string lire_texte(const fs::path& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
}

// Quotes a text as one word for the shell. A quote inside it closes the string, adds an escaped
// quote and opens a new string: a'b becomes 'a'\''b'.
std::string entre_apostrophes(const std::string& texte) {
    std::string sortie = "'";
    for (const char c : texte) {
        sortie += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return sortie + "'";
}

// Gives each test its own temporary directory, with two key pairs made by the real tool and one
// message signed in both formats by the first key. The second pair serves as the wrong key.
class MinisignOutil : public testing::Test {
protected:
    void SetUp() override {
        const auto outil = trouver_minisign();
        if (!outil) {
            // Skipping leaves SetUp and the test body does not run, but TearDown still does;
            // dossier is then empty, which is why TearDown checks it.
            GTEST_SKIP() << "minisign is not installed: tool cross-check skipped";
        }
        minisign = *outil;
        std::string modele = (fs::temp_directory_path() / "minisign-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters, so it needs a modifiable buffer.
        // dossier is set only once this succeeds, so TearDown removes nothing but a directory made
        // here.
        ASSERT_NE(mkdtemp(modele.data()), nullptr);
        dossier = modele;

        // The NUL, the CR LF pair and the bytes above 0x7f would expose any step that treats the
        // message as text.
        message = {'p', 'a', 'q', 'u', 'e', 't', 0, '\r', '\n', 0xff, 0x80, 'f', 'i', 'n'};
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before the tool reads them.
        std::ofstream(dossier / "paquet.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(message.data()),
                   static_cast<std::streamsize>(message.size()));

        // -W makes keys without a password; the tool could not ask for one, since its input is
        // /dev/null.
        ASSERT_TRUE(executer("-G -W -p " + chemin("cle.pub") + " -s " + chemin("cle.key")));
        ASSERT_TRUE(executer("-G -W -p " + chemin("autre.pub") + " -s " + chemin("autre.key")));
        ASSERT_TRUE(executer("-S -s " + chemin("cle.key") + " -m " + chemin("paquet.bin") + " -x " +
                             chemin("prehache.minisig") + " -t " + entre_apostrophes(commentaire)));
        // -l asks for the legacy format, which signs the message itself and not its hash.
        ASSERT_TRUE(executer("-S -l -s " + chemin("cle.key") + " -m " + chemin("paquet.bin") +
                             " -x " + chemin("ancien.minisig") + " -t " +
                             entre_apostrophes(commentaire)));
    }

    void TearDown() override {
        if (!dossier.empty()) {
            std::error_code erreur;
            fs::remove_all(dossier, erreur);
        }
    }

    // The result is already quoted for the shell, so it belongs in command lines only; file access
    // uses dossier / nom.
    std::string chemin(const char* nom) const {
        return entre_apostrophes((dossier / nom).string());
    }

    bool executer(const std::string& arguments) const {
        const std::string commande =
            entre_apostrophes(minisign.string()) + " " + arguments + " >/dev/null 2>&1 </dev/null";
        return std::system(commande.c_str()) == 0;
    }

    // The tabs must reach the tool unchanged, hence the quoting. ToutChangementRefuse looks for
    // "0.2.0" in this text, so the two must change together.
    const std::string commentaire = "timestamp:1700000000\tfile:paquet.bin\tversion 0.2.0";
    fs::path minisign;
    fs::path dossier;
    Octets message;
};

struct CasAlgorithme {
    const char* fichier;
    AlgorithmeMinisign algorithme;
};

constexpr CasAlgorithme algorithmes[] = {{"prehache.minisig", AlgorithmeMinisign::prehache},
                                         {"ancien.minisig", AlgorithmeMinisign::ancien}};

TEST_F(MinisignOutil, SignatureDeLOutilAcceptee) {
    const std::string cle = lire_texte(dossier / "cle.pub");
    for (const auto& [fichier, algorithme] : algorithmes) {
        SCOPED_TRACE(fichier);
        const std::string texte = lire_texte(dossier / fichier);
        const auto signature = lire_signature_minisign(texte);
        ASSERT_TRUE(signature.has_value()) << signature.error();
        EXPECT_EQ(signature->algorithme, algorithme);
        EXPECT_EQ(signature->commentaire_de_confiance, commentaire);
        const auto verdict = verifier_minisign(cle, texte, message);
        EXPECT_TRUE(verdict.has_value()) << verdict.error();
    }
}

TEST_F(MinisignOutil, CleEnBase64CommeDansLaConfiguration) {
    // The configuration carries the whole key file as one Base64 line.
    const std::string encodee = essais::encoder_base64(lire_texte(dossier / "cle.pub"));
    const auto cle = lire_cle_minisign(encodee);
    ASSERT_TRUE(cle.has_value()) << cle.error();
    EXPECT_EQ(*cle, *lire_cle_minisign(lire_texte(dossier / "cle.pub")));
}

TEST_F(MinisignOutil, ToutChangementRefuse) {
    const std::string cle = lire_texte(dossier / "cle.pub");
    const std::string autre = lire_texte(dossier / "autre.pub");
    for (const auto& [fichier, algorithme] : algorithmes) {
        SCOPED_TRACE(fichier);
        const std::string texte = lire_texte(dossier / fichier);
        for (std::size_t i = 0; i < message.size(); ++i) {
            Octets change = message;
            change[i] ^= 0x20;
            EXPECT_FALSE(verifier_minisign(cle, texte, change).has_value()) << "byte " << i;
        }
        EXPECT_FALSE(verifier_minisign(autre, texte, message).has_value());

        // The message and its signature stay intact and the new version has the same length, so
        // the error must come from the second signature, the one that covers the trusted comment.
        std::string commentaire_change = texte;
        const std::size_t position = commentaire_change.find("0.2.0");
        ASSERT_NE(position, std::string::npos);
        commentaire_change.replace(position, 5, "9.9.9");
        const auto verdict = verifier_minisign(cle, commentaire_change, message);
        ASSERT_FALSE(verdict.has_value());
        EXPECT_EQ(verdict.error(), "invalid trusted comment signature");
    }
}

// A file is verified read in parts: the same verdicts as in memory, whatever part a change falls
// in; only prehashed signatures can be checked so.
TEST_F(MinisignOutil, FichierLuParMorceaux) {
    // Larger than a part, and not a multiple of it.
    Octets grand(std::size_t{3} * 64 * 1024 + 7);
    for (std::size_t i = 0; i < grand.size(); ++i) {
        // i * 31 alone repeats every 256 bytes, which would make the full parts identical and hide
        // a part read twice or out of order. The second term shifts them: byte 0 is 0, while byte
        // 65536 is 65536 / 251 = 261, stored as 5.
        grand[i] = static_cast<std::uint8_t>(i * 31 + i / 251);
    }
    // Truncation matters for the file that is one byte shorter: otherwise the old last byte would
    // remain.
    const auto ecrire = [&](const Octets& octets) {
        std::ofstream(dossier / "grand.bin", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(octets.data()),
                   static_cast<std::streamsize>(octets.size()));
    };
    ecrire(grand);
    ASSERT_TRUE(executer("-S -s " + chemin("cle.key") + " -m " + chemin("grand.bin") + " -x " +
                         chemin("grand.minisig") + " -t " + entre_apostrophes(commentaire)));
    ASSERT_TRUE(executer("-S -l -s " + chemin("cle.key") + " -m " + chemin("grand.bin") + " -x " +
                         chemin("grand-ancien.minisig") + " -t " + entre_apostrophes(commentaire)));
    const auto cle = *lire_cle_minisign(lire_texte(dossier / "cle.pub"));
    const auto signature = *lire_signature_minisign(lire_texte(dossier / "grand.minisig"));
    const auto verdict = verifier_minisign_fichier(cle, signature, dossier / "grand.bin");
    EXPECT_TRUE(verdict.has_value()) << verdict.error();

    // The first byte, both sides of the first boundary between parts, and the last byte, which
    // lies in the short part.
    for (const std::size_t i :
         {std::size_t{0}, std::size_t{65535}, std::size_t{65536}, grand.size() - 1}) {
        Octets change = grand;
        change[i] ^= 0x01;
        ecrire(change);
        const auto refus = verifier_minisign_fichier(cle, signature, dossier / "grand.bin");
        ASSERT_FALSE(refus.has_value()) << "byte " << i;
        EXPECT_EQ(refus.error(), "invalid signature");
    }
    Octets court(grand.begin(), grand.end() - 1);
    ecrire(court);
    EXPECT_FALSE(verifier_minisign_fichier(cle, signature, dossier / "grand.bin").has_value());
    // The original content is put back so that the legacy signature below is refused for its
    // format and not for a changed file.
    ecrire(grand);

    const auto ancienne = *lire_signature_minisign(lire_texte(dossier / "grand-ancien.minisig"));
    const auto refus_ancienne = verifier_minisign_fichier(cle, ancienne, dossier / "grand.bin");
    ASSERT_FALSE(refus_ancienne.has_value());
    EXPECT_EQ(refus_ancienne.error(), "legacy minisign signature: a file is signed prehashed");
    const auto absent = verifier_minisign_fichier(cle, signature, dossier / "absent.bin");
    ASSERT_FALSE(absent.has_value());
    EXPECT_EQ(absent.error(), "cannot read " + (dossier / "absent.bin").string());
}

} // namespace
