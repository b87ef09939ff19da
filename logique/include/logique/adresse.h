// The portal address check: what the user pastes becomes the instance address, the one https
// origin the shell trusts, or a short failure code for the first-run page.
#pragma once

#include "logique/url/url.h"

#include <expected>
#include <string>
#include <string_view>

namespace logique {

enum class CodeAdresse { vide, invalide, pas_https, identifiants, hote_incomplet };

// The code as it travels to the page: "vide", "invalide", "pas_https", "identifiants",
// "hote_incomplet".
[[nodiscard]] std::string_view texte_code_adresse(CodeAdresse code) noexcept;

// The instance address: https, a host, no credentials, path "/", no query or fragment; the port
// only when it is not 443.
[[nodiscard]] std::expected<Url, CodeAdresse> verifier_adresse(std::string_view texte);

// The address's origin in ASCII ("https://host[:port]", no trailing slash), "null" if opaque.
[[nodiscard]] std::string origine_instance(const Url& adresse);

// The softphone's page on the portal: the origin followed by "/telephone/".
[[nodiscard]] std::string adresse_softphone(const Url& instance);

// Same scheme, host and port (defaults applied); an opaque origin equals nothing.
[[nodiscard]] bool meme_origine(const Url& a, const Url& b);

} // namespace logique
