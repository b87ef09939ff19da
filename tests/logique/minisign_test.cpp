/*
 * Checks the parsing of minisign keys and signatures and the verification of messages, mostly
 * against stored vector files. A table of vectors gives the expected verdict for many triples; a
 * parameterised fixture then takes a valid triple, changes one piece at a time and expects the
 * exact error text. The remaining tests feed equivalent and malformed texts to the two parsers.
 * Many tests start from an input that is accepted, so that a later refusal can be put down to the
 * change alone.
 */
#include "encodage_base64.h"
#include "logique/mise_a_jour/minisign.h"
#include "telephone/configuration.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using logique::AlgorithmeMinisign;
using logique::CleMinisign;
using logique::lire_cle_minisign;
using logique::lire_signature_minisign;
using logique::SignatureMinisign;
using logique::verifier_minisign;
using Octets = std::vector<std::uint8_t>;

const fs::path dossier_vecteurs = fs::path(DONNEES_TEST) / "minisign";

std::string lire_texte(const fs::path& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
}

// Goes through a string, then converts each char to an unsigned byte, so 0xff becomes 255 even
// where char is signed.
Octets lire_octets(const fs::path& chemin) {
    const std::string texte = lire_texte(chemin);
    return {texte.begin(), texte.end()};
}

// Splits on tabs. An empty field in the middle is kept, but one after a final tab is lost:
// "a\t\tb" gives three fields, "a\tb\t" two.
std::vector<std::string> champs(const std::string& ligne) {
    std::vector<std::string> resultat;
    std::istringstream flux(ligne);
    for (std::string champ; std::getline(flux, champ, '\t');) {
        resultat.push_back(champ);
    }
    return resultat;
}

using essais::encoder_base64;

// Expects text with plain LF; a CR already present would be doubled.
std::string en_crlf(const std::string& texte) {
    std::string sortie;
    for (const char c : texte) {
        if (c == '\n') {
            sortie += '\r';
        }
        sortie += c;
    }
    return sortie;
}

// Each row names a key, a message and a signature file, then the algorithm and the expected
// result, in columns 0 to 4.
TEST(Minisign, VecteursAmont) {
    std::ifstream flux(dossier_vecteurs / "vectors.tsv");
    std::string ligne;
    std::getline(flux, ligne); // header
    int lus = 0;
    while (std::getline(flux, ligne)) {
        if (ligne.empty()) {
            continue;
        }
        const auto c = champs(ligne);
        // Guards the indexing up to c[4] below; a short row ends the test instead of reading past
        // the end.
        ASSERT_GE(c.size(), 5U) << ligne;
        SCOPED_TRACE(ligne);
        ++lus;
        const auto signature = lire_signature_minisign(lire_texte(dossier_vecteurs / c[2]));
        ASSERT_TRUE(signature.has_value()) << signature.error();
        EXPECT_EQ(signature->algorithme,
                  c[3] == "ED" ? AlgorithmeMinisign::prehache : AlgorithmeMinisign::ancien);
        // These rows stop after the signature: neither their key nor their message is opened. The
        // check makes sure that no CR is left at the end of the trusted comment.
        if (c[4] == "parse-only") {
            EXPECT_FALSE(signature->commentaire_de_confiance.ends_with('\r'));
            continue;
        }
        const auto cle = lire_cle_minisign(lire_texte(dossier_vecteurs / c[0]));
        ASSERT_TRUE(cle.has_value()) << cle.error();
        const auto verdict =
            verifier_minisign(*cle, *signature, lire_octets(dossier_vecteurs / c[1]));
        // Without this, a misspelt result in the table would silently count as "invalid".
        ASSERT_TRUE(c[4] == "valid" || c[4] == "invalid");
        EXPECT_EQ(verdict.has_value(), c[4] == "valid");
    }
    // If the table cannot be opened, the loop body never runs and nothing above fails; this count
    // turns that into a failure.
    EXPECT_GT(lus, 0);
}

// One valid (key, message, signature) triple per algorithm, altered one piece at a time.
struct Triple {
    const char* cle;
    const char* message;
    const char* signature;
};

// Loads and parses one triple before each test. The tests alter copies, so the members stay valid
// throughout and can be used again on each turn of a loop.
class MinisignAltere : public testing::TestWithParam<Triple> {
protected:
    void SetUp() override {
        const auto c = lire_cle_minisign(lire_texte(dossier_vecteurs / GetParam().cle));
        const auto s = lire_signature_minisign(lire_texte(dossier_vecteurs / GetParam().signature));
        ASSERT_TRUE(c.has_value() && s.has_value());
        cle = *c;
        signature = *s;
        message = lire_octets(dossier_vecteurs / GetParam().message);
        // The untouched triple must verify first, or the refusals expected below would prove
        // nothing.
        ASSERT_TRUE(verifier_minisign(cle, signature, message).has_value());
    }

    // The ASSERT inside leaves only this helper, so a caller's loop goes on and reports its other
    // failures too; quoi tells them apart.
    void attendre_refus(const SignatureMinisign& s, const Octets& m, std::string_view erreur,
                        std::string_view quoi) const {
        const auto verdict = verifier_minisign(cle, s, m);
        ASSERT_FALSE(verdict.has_value()) << quoi;
        EXPECT_EQ(verdict.error(), erreur) << quoi;
    }

    CleMinisign cle;
    SignatureMinisign signature;
    Octets message;
};

TEST_P(MinisignAltere, ChaqueOctetDuMessage) {
    for (std::size_t i = 0; i < message.size(); ++i) {
        Octets m = message;
        m[i] ^= 0x01;
        attendre_refus(signature, m, "invalid signature", "byte " + std::to_string(i));
    }
    Octets plus_long = message;
    plus_long.push_back('\n');
    attendre_refus(signature, plus_long, "invalid signature", "appended byte");
    // Needs a message of at least one byte, since end() - 1 is not valid on an empty vector.
    attendre_refus(signature, Octets(message.begin(), message.end() - 1), "invalid signature",
                   "last byte dropped");
}

TEST_P(MinisignAltere, ChaqueOctetDesSignatures) {
    for (std::size_t i = 0; i < signature.signature.size(); ++i) {
        SignatureMinisign s = signature;
        s.signature[i] ^= 0x80;
        attendre_refus(s, message, "invalid signature", "file signature byte " + std::to_string(i));
        // Starts again from the intact signature, so that only the global one is wrong on the
        // second check. The first check breaks both, because the global signature also covers the
        // file signature; its error text shows that the file signature is reported first.
        s = signature;
        s.signature_globale[i] ^= 0x80;
        attendre_refus(s, message, "invalid trusted comment signature",
                       "global signature byte " + std::to_string(i));
    }
}

TEST_P(MinisignAltere, CommentaireDeConfiance) {
    // One character added, the first one removed, the first one replaced, and nothing left at all.
    // substr(1) throws on an empty string, so the vectors used here must carry a trusted comment.
    for (const std::string& commentaire :
         {signature.commentaire_de_confiance + " ", signature.commentaire_de_confiance.substr(1),
          std::string("X") + signature.commentaire_de_confiance.substr(1), std::string()}) {
        SignatureMinisign s = signature;
        s.commentaire_de_confiance = commentaire;
        attendre_refus(s, message, "invalid trusted comment signature", commentaire);
    }
}

// The two formats sign different bytes, the message or its hash, so the same signature read under
// the other format must fail even though the key and message are right.
TEST_P(MinisignAltere, AlgorithmeInverse) {
    SignatureMinisign s = signature;
    s.algorithme = s.algorithme == AlgorithmeMinisign::prehache ? AlgorithmeMinisign::ancien
                                                                : AlgorithmeMinisign::prehache;
    attendre_refus(s, message, "invalid signature", "other algorithm");
}

TEST_P(MinisignAltere, AutreCle) {
    const auto autre = lire_cle_minisign(lire_texte(dossier_vecteurs / "minisign-net/test.pub"));
    ASSERT_TRUE(autre.has_value());
    // The key ids differ, which has an error of its own, distinct from a signature that fails to
    // verify.
    auto verdict = verifier_minisign(*autre, signature, message);
    ASSERT_FALSE(verdict.has_value());
    EXPECT_EQ(verdict.error(), "signature made with another key");

    // Another key that claims the same id: the id only picks the key, the key decides.
    CleMinisign usurpatrice = *autre;
    usurpatrice.id = cle.id;
    verdict = verifier_minisign(usurpatrice, signature, message);
    ASSERT_FALSE(verdict.has_value());
    EXPECT_EQ(verdict.error(), "invalid signature");
}

TEST_P(MinisignAltere, TextesLfCrlfEtCleEnBase64) {
    const std::string texte_cle = lire_texte(dossier_vecteurs / GetParam().cle);
    const std::string texte_signature = lire_texte(dossier_vecteurs / GetParam().signature);
    // The third pair also shows that blank lines at the end of a signature file are accepted, in
    // contrast to the extra text refused in SignaturesMalFormeesRefusees.
    for (const auto& [forme_cle, forme_signature] :
         {std::pair{texte_cle, texte_signature},
          std::pair{en_crlf(texte_cle), en_crlf(texte_signature)},
          std::pair{encoder_base64(texte_cle), texte_signature + "\n\n"}}) {
        const auto verdict = verifier_minisign(forme_cle, forme_signature, message);
        EXPECT_TRUE(verdict.has_value()) << forme_cle << "\n" << forme_signature;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Vecteurs, MinisignAltere,
    testing::Values(Triple{"aead-minisign/minisign.pub", "aead-minisign/message.txt",
                           "aead-minisign/message.txt.minisig"},
                    Triple{"minisign_rs/unencrypted.pub", "minisign_rs/hello.txt",
                           "minisign_rs/hello.txt.minisig"}));

TEST(Minisign, CleDeLaConfigurationLue) {
    // The build configuration holds the key file as Base64; whatever key it holds must parse.
    const auto cle = lire_cle_minisign(configuration::cle_publique_maj);
    EXPECT_TRUE(cle.has_value()) << cle.error();
}

TEST(Minisign, FormesDeCleEquivalentes) {
    const std::string fichier = lire_texte(dossier_vecteurs / "aead-minisign/minisign.pub");
    const auto attendue = lire_cle_minisign(fichier);
    ASSERT_TRUE(attendue.has_value());
    // Key id as minisign prints it (little-endian integer C373193807678450).
    EXPECT_EQ(attendue->id,
              (std::array<std::uint8_t, 8>{0x50, 0x84, 0x67, 0x07, 0x38, 0x19, 0x73, 0xc3}));
    std::string sans_fin_de_ligne = fichier;
    // Drops the final LF, so the file must end with exactly one for the last line to stay whole.
    sans_fin_de_ligne.pop_back();
    for (const std::string& forme :
         {en_crlf(fichier), sans_fin_de_ligne, encoder_base64(fichier),
          encoder_base64(sans_fin_de_ligne), encoder_base64(en_crlf(fichier))}) {
        EXPECT_EQ(lire_cle_minisign(forme), attendue) << forme;
    }
}

TEST(Minisign, ClesMalFormeesRefusees) {
    const std::string commentaire = "untrusted comment: minisign public key C373193807678450\n";
    const std::string ligne_cle = "RWRQhGcHOBlzw4CoKyugkk4ioDfoxlXxC9LBx+VNhJ3w9w+cAxgvPsuo";
    // A key is 42 bytes: 2 for the algorithm, 8 for the id and 32 for the key itself, or 56 Base64
    // characters. The table cuts the line to 52 characters, which is 39 bytes, or adds 4 to reach
    // 45; both are valid Base64 of the wrong length.
    const std::string octets_cle = "Ed" + std::string(40, 'k');
    for (const std::string& texte : {
             std::string(),
             commentaire,
             ligne_cle,                                              // key line without its comment
             "comment: x\n" + ligne_cle,                             // wrong comment prefix
             commentaire + ligne_cle + "\nextra",                    // third line
             commentaire + ligne_cle.substr(0, 52),                  // short key
             commentaire + ligne_cle + "AAAA",                       // long key
             std::string(commentaire).append(" ").append(ligne_cle), // space inside Base64
             commentaire + encoder_base64("ED" + std::string(40, 'k')), // not the key algorithm
             commentaire + encoder_base64("Ex" + std::string(40, 'k')),
             encoder_base64("hello"),     // Base64 of something else
             encoder_base64(commentaire), // Base64 of a one-line file
             std::string("@@@@"),
         }) {
        EXPECT_FALSE(lire_cle_minisign(texte).has_value()) << texte;
    }
    // The same made-up bytes parse when they begin with "Ed", so "ED" and "Ex" above fail because
    // of those two letters alone.
    EXPECT_TRUE(lire_cle_minisign(commentaire + encoder_base64(octets_cle)).has_value());
}

TEST(Minisign, SignaturesMalFormeesRefusees) {
    const std::string valide = lire_texte(dossier_vecteurs / "aead-minisign/message.txt.minisig");
    std::vector<std::string> l;
    std::istringstream flux(valide);
    for (std::string ligne; std::getline(flux, ligne);) {
        l.push_back(ligne);
    }
    // l[0] to l[3] are used without further checks from here on.
    ASSERT_EQ(l.size(), 4U);
    const auto assembler = [](const std::string& a, const std::string& b, const std::string& c,
                              const std::string& d) { return a + "\n" + b + "\n" + c + "\n" + d; };
    // Putting the lines back together unchanged must work, even without a final newline; otherwise
    // each case below could fail because of the way it is assembled.
    ASSERT_TRUE(lire_signature_minisign(assembler(l[0], l[1], l[2], l[3])).has_value());

    const std::string corps = l[2].substr(std::string("trusted comment: ").size());
    // A signature line holds 74 bytes, 2 + 8 + 64, in 100 characters ending with one "=". The last
    // character before it carries 4 bits of data and 2 that must be zero; "h" is 33, or 100001 in
    // binary, so its low bits are not zero and a strict decoder refuses it. The cases with 72 "k"
    // have the right length, so their two algorithm letters decide.
    for (const std::string& texte : {
             std::string(), assembler(l[0], l[1], l[2], ""),          // no global signature
             assembler(l[0], l[1], l[2], l[3]) + "\nextra",           // fifth line
             assembler("comment", l[1], l[2], l[3]),                  // untrusted prefix
             assembler(l[0], l[1], "trusted comment:" + corps, l[3]), // no space after ':'
             assembler(l[0], l[1], "Trusted comment: " + corps, l[3]),
             assembler(l[0], l[1].substr(4), l[2], l[3]),            // short signature
             assembler(l[0], l[1], l[2], l[3].substr(4)),            // short global
             assembler(l[0], l[1] + "AAAA", l[2], l[3]),             // long signature
             assembler(l[0], l[1], l[2], l[3] + " "),                // trailing space
             assembler(l[0], l[1].substr(0, 98) + "h=", l[2], l[3]), // stray bits set
             assembler(l[0], encoder_base64("EE" + std::string(72, 'k')), l[2], l[3]),
             assembler(l[0], encoder_base64("ed" + std::string(72, 'k')), l[2], l[3]),
             assembler(l[0], l[2], l[1], l[3]), // lines swapped
         }) {
        EXPECT_FALSE(lire_signature_minisign(texte).has_value()) << texte;
    }
}

TEST(Minisign, CommentaireDeConfianceSansRetourChariot) {
    const auto signature =
        lire_signature_minisign(lire_texte(dossier_vecteurs / "aead-minisign/robtest.ps1.minisig"));
    ASSERT_TRUE(signature.has_value());
    // The comparison is exact, so a CR kept from the end of the line would make it fail.
    EXPECT_EQ(signature->commentaire_de_confiance, "timestamp:1617721023\tfile:robtest.ps1");
}

} // namespace
