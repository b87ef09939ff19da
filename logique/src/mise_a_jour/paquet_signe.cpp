/*
 * Decides whether a signed package is the one the caller expects. The trusted comment of its
 * minisign signature names a version, a platform and a file, which are compared with an
 * AttentePaquet once the comment's own signature has been verified. lire_et_verifier does the work
 * that needs no package bytes; the public functions build on it, and both verifier_paquet
 * overloads then verify the package itself, from memory or from a file.
 */
#include "logique/mise_a_jour/paquet_signe.h"

#include "logique/mise_a_jour/minisign.h"
#include "logique/mise_a_jour/version.h"
#include "logique/url/url.h"

#include <optional>

namespace logique {
namespace {

// Sets `champ` once; a second field of the same name makes the comment ambiguous.
bool noter(std::optional<std::string>& champ, std::string_view valeur) {
    if (champ) {
        return false;
    }
    champ = std::string(valeur);
    return true;
}

} // namespace

// Fields are separated by tabs and written name:value, as in "version:1.4.0", "plateforme:x" and
// "file:a.bin". Unknown names and fields without a colon are skipped, so a comment may carry other
// information.
std::expected<PaquetSigne, std::string> lire_commentaire_paquet(std::string_view commentaire) {
    std::optional<std::string> version;
    std::optional<std::string> plateforme;
    std::optional<std::string> fichier;
    while (true) {
        const auto fin = commentaire.find('\t');
        const auto champ = commentaire.substr(0, fin);
        // The first colon ends the name, so a value may contain colons: "file:a:b" gives "a:b".
        const auto deux_points = champ.find(':');
        if (deux_points != std::string_view::npos) {
            const auto nom = champ.substr(0, deux_points);
            const auto valeur = champ.substr(deux_points + 1);
            // noter runs only for the matching name, and its false return means that the field was
            // already set.
            if ((nom == "version" && !noter(version, valeur)) ||
                (nom == "plateforme" && !noter(plateforme, valeur)) ||
                (nom == "file" && !noter(fichier, valeur))) {
                return std::unexpected("package signature names \"" + std::string(nom) +
                                       "\" twice");
            }
        }
        // Tested after the field is handled, so the last one, which has no tab behind it, still
        // counts. An empty comment passes through once and then fails for lack of a version.
        if (fin == std::string_view::npos) {
            break;
        }
        commentaire.remove_prefix(fin + 1);
    }
    // The file name stays optional at this stage; lire_et_verifier is what insists on it.
    if (!version || !plateforme) {
        return std::unexpected(std::string("package signature names no ") +
                               (!version ? "version" : "platform"));
    }
    // lire_et_verifier relies on this check when it dereferences the parsed version.
    if (!lire_version(*version)) {
        return std::unexpected("package signature names an invalid version: \"" + *version + "\"");
    }
    return PaquetSigne{std::move(*version), std::move(*plateforme), std::move(fichier)};
}

// Returns the last path segment, or an empty string when the address cannot be parsed or has no
// path.
std::string nom_fichier_paquet(std::string_view adresse) {
    const auto url = analyser_url(adresse);
    if (!url || url->chemin.empty()) {
        return {};
    }
    return url->chemin.back();
}

namespace {

// Keeps the parsed key and signature next to the comment's fields, so verifying the package bytes
// needs no second parse.
struct SignatureLue {
    CleMinisign cle;
    SignatureMinisign signature;
    PaquetSigne signe;
};

std::expected<SignatureLue, std::string> lire_et_verifier(const AttentePaquet& attente,
                                                          std::string_view signature) {
    const auto cle = lire_cle_minisign(attente.cle_publique);
    if (!cle) {
        return std::unexpected(cle.error());
    }
    auto lue = lire_signature_minisign(signature);
    if (!lue) {
        return std::unexpected(lue.error());
    }
    // This has to come before the comment is read: until it succeeds, nothing shows that the key's
    // owner wrote the version, platform or file name.
    if (auto verifiee = verifier_commentaire_minisign(*cle, *lue); !verifiee) {
        return std::unexpected(verifiee.error());
    }
    // verifier_minisign_fichier accepts prehashed signatures only. Refusing the others here gives
    // packages in memory the same rule.
    if (lue->algorithme != AlgorithmeMinisign::prehache) {
        return std::unexpected(std::string("legacy minisign signature: a package is signed "
                                           "prehashed"));
    }
    auto signe = lire_commentaire_paquet(lue->commentaire_de_confiance);
    if (!signe) {
        return std::unexpected(signe.error());
    }
    if (signe->plateforme != attente.plateforme) {
        return std::unexpected("package signed for platform " + signe->plateforme + ", not " +
                               std::string(attente.plateforme));
    }
    // Dereferenced without a test because lire_commentaire_paquet has already refused a version
    // that does not parse.
    const auto version = *lire_version(signe->version);
    const auto courante = lire_version(attente.version_courante);
    if (!courante) {
        return std::unexpected("running version: " + courante.error());
    }
    // An equal version is refused as well: with 2.1.0 running, packages signed for 2.1.0 or 2.0.9
    // both fail, even with a valid signature.
    if (std::is_lteq(comparer_versions(version, *courante))) {
        return std::unexpected("package signed for version " + signe->version +
                               ", not newer than " + std::string(attente.version_courante));
    }
    // The signed version must also equal the announced one, so a newer package than announced is
    // refused. An announced version that does not parse ends in the same error.
    const auto annoncee = lire_version(attente.version_annoncee);
    if (!annoncee || std::is_neq(comparer_versions(version, *annoncee))) {
        return std::unexpected("package signed for version " + signe->version +
                               ", not the announced " + std::string(attente.version_annoncee));
    }
    if (!signe->fichier) {
        return std::unexpected(std::string("package signature names no file"));
    }
    // The names must match exactly. An empty expected name gets its own wording, since there would
    // be nothing to print.
    if (*signe->fichier != attente.nom_fichier) {
        return std::unexpected("package signed for file " + *signe->fichier + ", not " +
                               (attente.nom_fichier.empty()
                                    ? std::string("an address naming no file")
                                    : std::string(attente.nom_fichier)));
    }
    return SignatureLue{*cle, std::move(*lue), std::move(*signe)};
}

} // namespace

// Checks the signature text alone, so it can run before the package is available. Success says
// nothing about the package's bytes, which need verifier_paquet.
std::expected<PaquetSigne, std::string> verifier_signature_paquet(const AttentePaquet& attente,
                                                                  std::string_view signature) {
    auto lue = lire_et_verifier(attente, signature);
    if (!lue) {
        return std::unexpected(lue.error());
    }
    return std::move(lue->signe);
}

// The checks on the comment run first, so a wrong platform or version is reported without hashing
// the package.
std::expected<PaquetSigne, std::string> verifier_paquet(const AttentePaquet& attente,
                                                        std::string_view signature,
                                                        std::span<const std::uint8_t> paquet) {
    auto lue = lire_et_verifier(attente, signature);
    if (!lue) {
        return std::unexpected(lue.error());
    }
    if (auto verifiee = verifier_minisign(lue->cle, lue->signature, paquet); !verifiee) {
        return std::unexpected(verifiee.error());
    }
    return std::move(lue->signe);
}

// Follows the same order as the overload for bytes in memory, so a refused signature means the
// file is not even opened.
std::expected<PaquetSigne, std::string> verifier_paquet(const AttentePaquet& attente,
                                                        std::string_view signature,
                                                        const std::filesystem::path& paquet) {
    auto lue = lire_et_verifier(attente, signature);
    if (!lue) {
        return std::unexpected(lue.error());
    }
    if (auto verifiee = verifier_minisign_fichier(lue->cle, lue->signature, paquet); !verifiee) {
        return std::unexpected(verifiee.error());
    }
    return std::move(lue->signe);
}

} // namespace logique
