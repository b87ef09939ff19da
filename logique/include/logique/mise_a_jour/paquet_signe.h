// What an update package's signature vouches for. The Minisign trusted comment (covered by the
// global signature) names the version and the platform the package was built for, so that a
// package signed for one release cannot be served as another one:
//
//     timestamp:<seconds>\tfile:<name>\tversion:<semantic version>\tplateforme:<platform>
//
// Fields are separated by tabs, each "name:value"; version and plateforme are required and given
// once, the others (timestamp, file, hashed...) are free. scripts/signer-paquet.sh writes it.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace logique {

struct PaquetSigne {
    std::string version;
    std::string plateforme;

    friend bool operator==(const PaquetSigne&, const PaquetSigne&) = default;
};

// Reads the version and platform fields of a trusted comment.
[[nodiscard]] std::expected<PaquetSigne, std::string>
lire_commentaire_paquet(std::string_view commentaire);

// What the running program expects of a package.
struct AttentePaquet {
    std::string_view cle_publique;     // Minisign public key (see lire_cle_minisign)
    std::string_view version_courante; // the running version
    std::string_view version_annoncee; // what the manifest announced
    std::string_view plateforme;       // this build's platform
};

// Verifies the signature of `paquet`, then that it was signed for a version newer than the
// running one, the one announced, and this platform. Returns the signed version, or the reason
// for refusing the package.
[[nodiscard]] std::expected<PaquetSigne, std::string>
verifier_paquet(const AttentePaquet& attente, std::string_view signature,
                std::span<const std::uint8_t> paquet);

} // namespace logique
