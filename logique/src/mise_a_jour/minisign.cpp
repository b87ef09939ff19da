/*
 * Parses minisign public keys and signatures and verifies them with libsodium, over a message in
 * memory or a file read in pieces. Parsing checks layout, sizes and algorithm marks; key ids are
 * compared later, when a signature is verified. A full verification checks two signatures: one
 * over the message or its hash, then the global one, which covers the first signature and the
 * trusted comment. Failures come back as text in std::expected.
 */
#include "logique/mise_a_jour/minisign.h"

#include "logique/mise_a_jour/base64.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sodium.h>
#include <vector>

namespace logique {
namespace {

constexpr std::string_view prefixe_commentaire = "untrusted comment:";
constexpr std::string_view prefixe_confiance = "trusted comment: ";

constexpr std::string_view erreur_cle = "malformed minisign public key";
constexpr std::string_view erreur_signature = "malformed minisign signature";

// Splits on LF, drops one CR before each LF, and ignores empty lines at the end.
std::vector<std::string_view> lignes(std::string_view texte) {
    // The views point into the caller's text, which has to outlive them.
    std::vector<std::string_view> resultat;
    while (!texte.empty()) {
        const std::size_t fin = texte.find('\n');
        // "a\r\n\nb\n\n" gives "a", "" and "b": the empty line in the middle stays, so line
        // positions keep their meaning for the parsers.
        std::string_view ligne = texte.substr(0, fin);
        if (ligne.ends_with('\r')) {
            ligne.remove_suffix(1);
        }
        resultat.push_back(ligne);
        // Without the npos case, fin + 1 would wrap to 0, nothing would be removed and the loop
        // would not end on a last line without LF.
        texte.remove_prefix(fin == std::string_view::npos ? texte.size() : fin + 1);
    }
    while (!resultat.empty() && resultat.back().empty()) {
        resultat.pop_back();
    }
    return resultat;
}

// Decodes Base64 and accepts exactly N bytes. A shorter or longer value fails like invalid Base64,
// so callers can index the array without further size checks.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> base64_de_taille(std::string_view texte) {
    const auto octets = decoder_base64(texte);
    if (!octets || octets->size() != N) {
        return std::nullopt;
    }
    std::array<std::uint8_t, N> resultat{};
    std::ranges::copy(*octets, resultat.begin());
    return resultat;
}

// There is no bounds check: debut + N must not exceed the span's size. The callers read from
// fixed-size arrays, for instance bytes 10 to 73 of the 74 in a signature.
template <std::size_t N>
std::array<std::uint8_t, N> extraire(std::span<const std::uint8_t> octets, std::size_t debut) {
    std::array<std::uint8_t, N> resultat{};
    std::copy_n(octets.begin() + static_cast<std::ptrdiff_t>(debut), N, resultat.begin());
    return resultat;
}

std::expected<CleMinisign, std::string> lire_fichier_cle(std::string_view texte) {
    const auto l = lignes(texte);
    if (l.size() != 2 || !l[0].starts_with(prefixe_commentaire)) {
        return std::unexpected(std::string(erreur_cle));
    }
    // "Ed", key id (8 bytes), Ed25519 public key (32 bytes)
    const auto octets = base64_de_taille<2 + 8 + 32>(l[1]);
    if (!octets) {
        return std::unexpected(std::string(erreur_cle));
    }
    // A key carries the mark "Ed" whichever way messages are signed; the choice between plain and
    // prehashed is marked in the signature.
    if ((*octets)[0] != 'E' || (*octets)[1] != 'd') {
        return std::unexpected(std::string("unsupported minisign key algorithm"));
    }
    // The id takes bytes 2 to 9 and the key bytes 10 to 41.
    return CleMinisign{extraire<8>(*octets, 2), extraire<32>(*octets, 10)};
}

// The static local runs sodium_init on the first call only. Each function that verifies calls this
// before it uses libsodium's cryptography.
void initialiser_sodium() {
    // sodium_init is safe to call from several threads and more than once.
    [[maybe_unused]] static const int initialise = sodium_init();
}

} // namespace

// Accepts the key file's text or the Base64 of that whole file, told apart by the opening words.
// The bare key line of such a file is refused, because its decoded bytes do not start with the
// comment.
std::expected<CleMinisign, std::string> lire_cle_minisign(std::string_view texte) {
    if (texte.starts_with(prefixe_commentaire)) {
        return lire_fichier_cle(texte);
    }
    // The build configuration carries the key file as one Base64 text.
    const auto fichier = decoder_base64(texte);
    if (!fichier) {
        return std::unexpected(std::string(erreur_cle));
    }
    // The view refers to the buffer in `fichier`, which stays alive while lire_fichier_cle copies
    // the id and key out of it.
    const std::string_view decode(reinterpret_cast<const char*>(fichier->data()), fichier->size());
    if (!decode.starts_with(prefixe_commentaire)) {
        return std::unexpected(std::string(erreur_cle));
    }
    return lire_fichier_cle(decode);
}

// Expects four lines: untrusted comment, signature, trusted comment, global signature. Success
// means the text is well formed, not that any signature in it has been verified.
std::expected<SignatureMinisign, std::string> lire_signature_minisign(std::string_view texte) {
    const auto l = lignes(texte);
    if (l.size() != 4 || !l[0].starts_with(prefixe_commentaire) ||
        !l[2].starts_with(prefixe_confiance)) {
        return std::unexpected(std::string(erreur_signature));
    }
    // Algorithm (2 bytes), key id (8 bytes), Ed25519 signature (64 bytes)
    const auto octets = base64_de_taille<2 + 8 + 64>(l[1]);
    const auto globale = base64_de_taille<64>(l[3]);
    if (!octets || !globale) {
        return std::unexpected(std::string(erreur_signature));
    }
    SignatureMinisign signature;
    // The case of the second letter decides what was signed: "Ed" is the message itself, "ED" its
    // BLAKE2b hash.
    if ((*octets)[0] == 'E' && (*octets)[1] == 'd') {
        signature.algorithme = AlgorithmeMinisign::ancien;
    } else if ((*octets)[0] == 'E' && (*octets)[1] == 'D') {
        signature.algorithme = AlgorithmeMinisign::prehache;
    } else {
        return std::unexpected(std::string("unsupported minisign signature algorithm"));
    }
    signature.id_cle = extraire<8>(*octets, 2);
    signature.signature = extraire<64>(*octets, 10);
    // The prefix is left out because the global signature covers only the text after it.
    signature.commentaire_de_confiance = l[2].substr(prefixe_confiance.size());
    signature.signature_globale = *globale;
    return signature;
}

std::expected<void, std::string> verifier_commentaire_minisign(const CleMinisign& cle,
                                                               const SignatureMinisign& signature) {
    initialiser_sodium();
    // Comparing ids gives a clearer error for a wrong key; the proof is the cryptographic check
    // below.
    if (signature.id_cle != cle.id) {
        return std::unexpected(std::string("signature made with another key"));
    }
    // The signed bytes are the 64 signature bytes followed by the comment. This binds the two, so
    // a comment taken from another signature fails.
    std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.commentaire_de_confiance.begin(),
                  signature.commentaire_de_confiance.end());
    if (crypto_sign_verify_detached(signature.signature_globale.data(), global.data(),
                                    global.size(), cle.cle.data()) != 0) {
        return std::unexpected(std::string("invalid trusted comment signature"));
    }
    return {};
}

std::expected<void, std::string> verifier_minisign(const CleMinisign& cle,
                                                   const SignatureMinisign& signature,
                                                   std::span<const std::uint8_t> message) {
    initialiser_sodium();
    if (signature.id_cle != cle.id) {
        return std::unexpected(std::string("signature made with another key"));
    }
    // Declared outside the branch because `signe` may view it until the verification below.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> empreinte{};
    std::span<const std::uint8_t> signe = message;
    if (signature.algorithme == AlgorithmeMinisign::prehache) {
        crypto_generichash(empreinte.data(), empreinte.size(), message.data(), message.size(),
                           nullptr, 0);
        signe = empreinte;
    }
    if (crypto_sign_verify_detached(signature.signature.data(), signe.data(), signe.size(),
                                    cle.cle.data()) != 0) {
        return std::unexpected(std::string("invalid signature"));
    }
    // Success therefore covers the trusted comment as well as the message.
    return verifier_commentaire_minisign(cle, signature);
}

std::expected<void, std::string> verifier_minisign_fichier(const CleMinisign& cle,
                                                           const SignatureMinisign& signature,
                                                           const std::filesystem::path& fichier) {
    initialiser_sodium();
    if (signature.id_cle != cle.id) {
        return std::unexpected(std::string("signature made with another key"));
    }
    // Verifying a legacy signature takes the whole message in one buffer, which reading in pieces
    // does not provide.
    if (signature.algorithme != AlgorithmeMinisign::prehache) {
        return std::unexpected(
            std::string("legacy minisign signature: a file is signed prehashed"));
    }
    std::ifstream lecture(fichier, std::ios::binary);
    if (!lecture) {
        return std::unexpected("cannot read " + fichier.string());
    }
    crypto_generichash_state etat{};
    crypto_generichash_init(&etat, nullptr, 0, crypto_generichash_BYTES_MAX);
    // 64 KiB at a time: the file's size never shows in memory.
    std::vector<char> morceau(std::size_t{64} * 1024);
    // The last read usually comes up short and sets the failure state, yet gcount still reports
    // its bytes, so they are hashed before the loop tests the stream. A file of 100,000 bytes is
    // read as 65,536 and then 34,464.
    while (lecture) {
        lecture.read(morceau.data(), static_cast<std::streamsize>(morceau.size()));
        crypto_generichash_update(&etat, reinterpret_cast<const std::uint8_t*>(morceau.data()),
                                  static_cast<unsigned long long>(lecture.gcount()));
    }
    // The loop also ends on a read error. Only reaching the end of the file shows that the hash
    // covers all of it.
    if (!lecture.eof()) {
        return std::unexpected("cannot read " + fichier.string());
    }
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> empreinte{};
    crypto_generichash_final(&etat, empreinte.data(), empreinte.size());
    if (crypto_sign_verify_detached(signature.signature.data(), empreinte.data(), empreinte.size(),
                                    cle.cle.data()) != 0) {
        return std::unexpected(std::string("invalid signature"));
    }
    return verifier_commentaire_minisign(cle, signature);
}

// Parses both texts, then verifies. A malformed key is reported before a malformed signature.
std::expected<void, std::string> verifier_minisign(std::string_view cle, std::string_view signature,
                                                   std::span<const std::uint8_t> message) {
    const auto c = lire_cle_minisign(cle);
    if (!c) {
        return std::unexpected(c.error());
    }
    const auto s = lire_signature_minisign(signature);
    if (!s) {
        return std::unexpected(s.error());
    }
    return verifier_minisign(*c, *s, message);
}

} // namespace logique
