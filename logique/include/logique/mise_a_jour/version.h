// Semantic versions (major.minor.patch, optional "-pre-release" and "+build"), as update
// manifests announce them.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace logique {

struct VersionSemantique {
    std::uint64_t majeure = 0;
    std::uint64_t mineure = 0;
    std::uint64_t correctif = 0;
    std::vector<std::string> pre_publication; // identifiers after "-", split on "."
    std::string construction;                 // text after "+", which never affects order
};

// Strict Semantic Versioning 2.0.0 syntax, with an optional leading "v" ("v1.2.3").
[[nodiscard]] std::expected<VersionSemantique, std::string> lire_version(std::string_view texte);

// Precedence: numbers first, then a pre-release ranks below the same version without one;
// pre-release identifiers compare numerically when both are numbers, numbers rank below words,
// words compare in ASCII order, and a shorter list of equal identifiers ranks lower. Build
// metadata is ignored, hence a weak ordering.
[[nodiscard]] std::weak_ordering comparer_versions(const VersionSemantique& a,
                                                   const VersionSemantique& b) noexcept;

} // namespace logique
