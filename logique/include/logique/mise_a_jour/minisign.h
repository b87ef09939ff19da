// Minisign public keys and signatures, and their verification (Ed25519 over the file, or over
// its BLAKE2b-512 hash, plus a global signature that binds the trusted comment).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace logique {

struct CleMinisign {
    std::array<std::uint8_t, 8> id{};
    std::array<std::uint8_t, 32> cle{};

    bool operator==(const CleMinisign&) const = default;
};

enum class AlgorithmeMinisign {
    ancien,   // "Ed": Ed25519 over the file itself
    prehache, // "ED": Ed25519 over the BLAKE2b-512 hash of the file
};

struct SignatureMinisign {
    AlgorithmeMinisign algorithme = AlgorithmeMinisign::prehache;
    std::array<std::uint8_t, 8> id_cle{};
    std::array<std::uint8_t, 64> signature{};
    std::string commentaire_de_confiance; // the text after "trusted comment: "
    std::array<std::uint8_t, 64> signature_globale{};
};

// Accepts the two-line public-key file ("untrusted comment: ..." then the Base64 key line), or
// the Base64 text of that whole file. Line ends may be LF or CRLF.
[[nodiscard]] std::expected<CleMinisign, std::string> lire_cle_minisign(std::string_view texte);

// Reads a .minisig file: untrusted comment, signature line, "trusted comment: " line, global
// signature line. Line ends may be LF or CRLF.
[[nodiscard]] std::expected<SignatureMinisign, std::string>
lire_signature_minisign(std::string_view texte);

// Succeeds only when the signature names this key, signs the message, and its global signature
// covers the signature and the trusted comment.
[[nodiscard]] std::expected<void, std::string>
verifier_minisign(const CleMinisign& cle, const SignatureMinisign& signature,
                  std::span<const std::uint8_t> message);

// What can be checked without the message: the signature names this key and its global
// signature covers the signature and the trusted comment. Lets a file be refused before it is
// fetched.
[[nodiscard]] std::expected<void, std::string>
verifier_commentaire_minisign(const CleMinisign& cle, const SignatureMinisign& signature);

// Same as verifier_minisign, over a file read in parts: only a prehashed signature can be checked
// so, with the file's BLAKE2b-512 hash computed piece by piece, never the whole file in memory.
[[nodiscard]] std::expected<void, std::string>
verifier_minisign_fichier(const CleMinisign& cle, const SignatureMinisign& signature,
                          const std::filesystem::path& fichier);

// Same, from the key and signature texts.
[[nodiscard]] std::expected<void, std::string>
verifier_minisign(std::string_view cle, std::string_view signature,
                  std::span<const std::uint8_t> message);

} // namespace logique
