// What an update package's signature vouches for. The Minisign trusted comment (covered by the
// global signature) names the version and the platform the package was built for, so that a
// package signed for one release cannot be served as another one:
//
//     timestamp:<seconds>\tfile:<name>\tversion:<semantic version>\tplateforme:<platform>
//
// Fields are separated by tabs, each "name:value"; version and plateforme are required and given
// once, and so is file for an update package: the name of the file signed, which must be the last
// segment of the package's address, so that another file signed with the same key (the .deb of
// the same release) is not taken for the package. The others (timestamp, hashed...) are free.
// scripts/signer-paquet.sh writes it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace logique {

struct PaquetSigne {
    std::string version;
    std::string plateforme;
    std::optional<std::string> fichier = {}; // the file signed, when named

    friend bool operator==(const PaquetSigne&, const PaquetSigne&) = default;
};

// Reads the version, platform and file fields of a trusted comment.
[[nodiscard]] std::expected<PaquetSigne, std::string>
lire_commentaire_paquet(std::string_view commentaire);

// What the running program expects of a package.
struct AttentePaquet {
    std::string_view cle_publique;     // Minisign public key (see lire_cle_minisign)
    std::string_view version_courante; // the running version
    std::string_view version_annoncee; // what the manifest announced
    std::string_view plateforme;       // this build's platform
    std::string_view nom_fichier;      // the package's file name (see nom_fichier_paquet)
};

// The last segment of the package's address, as written there ("" when it names no file).
[[nodiscard]] std::string nom_fichier_paquet(std::string_view adresse);

// What the signature vouches for, checked before the package is fetched: made with this key
// (prehashed, the only kind checked over a file), its trusted comment authentic and naming a
// version newer than the running one, the one announced, this platform and this file. Returns
// what was signed, or the reason for refusing the package.
[[nodiscard]] std::expected<PaquetSigne, std::string>
verifier_signature_paquet(const AttentePaquet& attente, std::string_view signature);

// The same, then the signature over `paquet`, in memory or in a file read in parts.
[[nodiscard]] std::expected<PaquetSigne, std::string>
verifier_paquet(const AttentePaquet& attente, std::string_view signature,
                std::span<const std::uint8_t> paquet);
[[nodiscard]] std::expected<PaquetSigne, std::string>
verifier_paquet(const AttentePaquet& attente, std::string_view signature,
                const std::filesystem::path& paquet);

} // namespace logique
