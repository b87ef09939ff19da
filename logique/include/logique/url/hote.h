// The URL host parser: domains (to ASCII through UTS #46), IPv4 in all its number forms, IPv6,
// and the opaque hosts of non-special URLs.
#pragma once

#include "logique/url/url.h"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace logique {

// Parses a host, given as valid UTF-8; `opaque` for the host of a URL whose scheme is not special.
[[nodiscard]] std::expected<Hote, ErreurUrl> analyser_hote(std::string_view entree, bool opaque);

// An IPv4 or IPv6 host as serialiser_hote gives it, written at `sortie`, which has room for
// taille_max_adresse_ip bytes; returns its length.
inline constexpr std::size_t taille_max_adresse_ip = 48;
std::size_t ecrire_adresse_ip(const Hote& hote, char* sortie);

// Domain to ASCII with the URL Standard's lenient options (no hyphen or DNS length checks).
[[nodiscard]] std::expected<std::string, ErreurUrl> domaine_vers_ascii(std::string_view domaine);

} // namespace logique
