/*
 * Reads a semantic version text into its parts and orders two parsed versions by precedence.
 * Parsing cuts the build metadata at the first '+', then the pre-release at the first '-', and
 * needs exactly three dot-separated numbers in what is left. Comparison relies on what parsing has
 * checked: pre-release identifiers are not empty and the numeric ones have no leading zero.
 */
#include "logique/mise_a_jour/version.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace logique {
namespace {

bool est_chiffre(char c) noexcept {
    return c >= '0' && c <= '9';
}

bool est_numerique(std::string_view identifiant) noexcept {
    return !identifiant.empty() && std::ranges::all_of(identifiant, est_chiffre);
}

bool est_identifiant(std::string_view identifiant) noexcept {
    return !identifiant.empty() && std::ranges::all_of(identifiant, [](char c) {
        return est_chiffre(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// Empty parts are kept, so "a..b" gives "a", "" and "b", and an empty text gives one empty part;
// the checks on each part then reject them. The parts are views into the caller's text and must
// not outlive it.
std::vector<std::string_view> separer(std::string_view texte, char separateur) {
    std::vector<std::string_view> parties;
    for (;;) {
        const std::size_t fin = texte.find(separateur);
        parties.push_back(texte.substr(0, fin));
        if (fin == std::string_view::npos) {
            return parties;
        }
        texte.remove_prefix(fin + 1);
    }
}

bool lire_nombre(std::string_view texte, std::uint64_t& valeur) noexcept {
    if (!est_numerique(texte) || (texte.size() > 1 && texte[0] == '0')) {
        return false;
    }
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
    // The text holds only digits by now, so this fails only when the number does not fit in 64
    // bits.
    return erreur == std::errc{} && fin == texte.data() + texte.size();
}

std::weak_ordering comparer_identifiants(std::string_view a, std::string_view b) noexcept {
    const bool a_numerique = est_numerique(a);
    const bool b_numerique = est_numerique(b);
    if (a_numerique && b_numerique) {
        // No leading zeros: the longer number is the larger one.
        if (a.size() != b.size()) {
            return a.size() <=> b.size();
        }
        // With equal lengths, character order is number order: "12" comes before "15". Nothing is
        // converted, so identifiers of any length compare without overflow.
        return a <=> b;
    }
    if (a_numerique != b_numerique) {
        return a_numerique ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    return a <=> b;
}

} // namespace

std::expected<VersionSemantique, std::string> lire_version(std::string_view texte) {
    // Made only on failure: a manifest's whole text may come here.
    const auto erreur = [texte] {
        return std::unexpected("invalid version \"" + std::string(texte) + "\"");
    };
    std::string_view reste = texte;
    if (reste.starts_with('v')) {
        reste.remove_prefix(1);
    }
    VersionSemantique version;
    // The '+' must be cut before looking for '-', because metadata may hold hyphens: "1.0.0+a-b"
    // has no pre-release.
    if (const std::size_t plus = reste.find('+'); plus != std::string_view::npos) {
        version.construction = reste.substr(plus + 1);
        reste = reste.substr(0, plus);
        if (!std::ranges::all_of(separer(version.construction, '.'), est_identifiant)) {
            return erreur();
        }
    }
    // Only the first '-' separates; later ones belong to the identifiers, so "1.0.0-a-b" has the
    // single identifier "a-b".
    if (const std::size_t tiret = reste.find('-'); tiret != std::string_view::npos) {
        for (const std::string_view identifiant : separer(reste.substr(tiret + 1), '.')) {
            if (!est_identifiant(identifiant) ||
                (est_numerique(identifiant) && identifiant.size() > 1 && identifiant[0] == '0')) {
                return erreur();
            }
            version.pre_publication.emplace_back(identifiant);
        }
        reste = reste.substr(0, tiret);
    }
    const auto nombres = separer(reste, '.');
    if (nombres.size() != 3 || !lire_nombre(nombres[0], version.majeure) ||
        !lire_nombre(nombres[1], version.mineure) || !lire_nombre(nombres[2], version.correctif)) {
        return erreur();
    }
    return version;
}

std::weak_ordering comparer_versions(const VersionSemantique& a,
                                     const VersionSemantique& b) noexcept {
    // Build metadata takes no part: 1.0.0+a and 1.0.0+b are equivalent without being equal, hence
    // the weak ordering.
    if (const auto ordre = std::tie(a.majeure, a.mineure, a.correctif) <=>
                           std::tie(b.majeure, b.mineure, b.correctif);
        std::is_neq(ordre)) {
        return ordre;
    }
    if (a.pre_publication.empty() != b.pre_publication.empty()) {
        return a.pre_publication.empty() ? std::weak_ordering::greater : std::weak_ordering::less;
    }
    const std::size_t commun = std::min(a.pre_publication.size(), b.pre_publication.size());
    for (std::size_t i = 0; i < commun; ++i) {
        if (const auto ordre = comparer_identifiants(a.pre_publication[i], b.pre_publication[i]);
            std::is_neq(ordre)) {
            return ordre;
        }
    }
    // All shared identifiers are equal here, so the longer list wins: 1.0.0-rc comes before
    // 1.0.0-rc.1.
    return a.pre_publication.size() <=> b.pre_publication.size();
}

} // namespace logique
