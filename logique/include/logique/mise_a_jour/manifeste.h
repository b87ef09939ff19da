// The update manifest: which version is the latest, and where its package and signature are.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace logique {

struct Manifeste {
    std::string version; // as announced, without a leading "v"
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::string url;       // package address for the requested platform
    std::string signature; // the package's .minisig file text
};

// Reads the manifest JSON: "version", optional "notes" and "pub_date", then "url" and
// "signature" from platforms[plateforme] when "platforms" is present, else from the top level.
// The signature may be given as the .minisig text or as the Base64 of that text; the package
// address must be https.
[[nodiscard]] std::expected<Manifeste, std::string> lire_manifeste(std::string_view json,
                                                                   std::string_view plateforme);

// The manifest when it announces a version newer than version_courante, nothing when it does
// not, or the reason it cannot be used.
[[nodiscard]] std::expected<std::optional<Manifeste>, std::string>
mise_a_jour_annoncee(std::string_view json, std::string_view version_courante,
                     std::string_view plateforme);
// The same for a manifest already read.
[[nodiscard]] std::expected<std::optional<Manifeste>, std::string>
mise_a_jour_annoncee(Manifeste manifeste, std::string_view version_courante);

} // namespace logique
