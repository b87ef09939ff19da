/*
 * Reads an update manifest from JSON into a Manifeste and decides whether it announces a version
 * newer than the running one. The package address and signature come from the platform's entry
 * when "platforms" is present, otherwise from the top level. Reading stops with a message at the
 * first check that fails. The signature is only parsed here, to check its form; no key is
 * involved.
 */
#include "logique/mise_a_jour/manifeste.h"

#include "logique/mise_a_jour/base64.h"
#include "logique/mise_a_jour/minisign.h"
#include "logique/mise_a_jour/version.h"
#include "logique/texte/json_strict.h"
#include "logique/url/url.h"

namespace logique {
namespace {

using nlohmann::json;

constexpr std::string_view prefixe_minisig = "untrusted comment:";

// `ou` goes in front of the key in the message, so it must bring its own separator, as in:
// manifest platform "x": "url" is missing.
std::expected<std::string, std::string> texte_requis(const json& objet, const char* cle,
                                                     std::string_view ou) {
    const auto champ = objet.find(cle);
    // The order matters: get_ref throws on a value that is not a string, so the type test has to
    // come before the emptiness test.
    if (champ == objet.end() || !champ->is_string() ||
        champ->get_ref<const std::string&>().empty()) {
        return std::unexpected("manifest " + std::string(ou) + "\"" + cle +
                               "\" is missing or not a non-empty text");
    }
    return champ->get<std::string>();
}

// Absent and null both mean "not given".
std::expected<std::optional<std::string>, std::string> texte_facultatif(const json& objet,
                                                                        const char* cle) {
    const auto champ = objet.find(cle);
    if (champ == objet.end() || champ->is_null()) {
        // This is a success holding an empty optional, so callers test the expected first and the
        // optional after it.
        return std::nullopt;
    }
    if (!champ->is_string()) {
        return std::unexpected("manifest \"" + std::string(cle) + "\" is not a text");
    }
    return champ->get<std::string>();
}

// Takes the minisign text itself or its Base64, told apart by the opening words, and returns the
// plain text in both cases. The parsed signature is discarded, since parsing serves only to refuse
// a malformed one early.
std::expected<std::string, std::string> texte_minisig(std::string signature) {
    if (!signature.starts_with(prefixe_minisig)) {
        const auto decode = decoder_base64(signature);
        if (!decode) {
            return std::unexpected(std::string("manifest signature is neither a minisign "
                                               "signature nor its Base64"));
        }
        signature.assign(decode->begin(), decode->end());
    }
    if (const auto lue = lire_signature_minisign(signature); !lue) {
        return std::unexpected("manifest signature: " + lue.error());
    }
    return signature;
}

} // namespace

std::expected<Manifeste, std::string> lire_manifeste(std::string_view texte,
                                                     std::string_view plateforme) {
    const auto document = lire_json_strict(texte);
    if (!document) {
        return std::unexpected(std::string(document.error() == ErreurJson::cle_en_double
                                               ? "manifest names a key twice"
                                               : "manifest is not valid JSON"));
    }
    if (!document->is_object()) {
        return std::unexpected(std::string("manifest is not a JSON object"));
    }
    Manifeste manifeste;
    const auto version = texte_requis(*document, "version", "");
    if (!version) {
        return std::unexpected(version.error());
    }
    // The number is parsed only to validate it; the manifest keeps the text.
    if (const auto lue = lire_version(*version); !lue) {
        return std::unexpected("manifest: " + lue.error());
    }
    // Where lire_version accepts a leading 'v', it is dropped here: "v1.4.0" is stored as "1.4.0".
    manifeste.version = version->starts_with('v') ? version->substr(1) : *version;

    auto notes = texte_facultatif(*document, "notes");
    auto date = texte_facultatif(*document, "pub_date");
    if (!notes || !date) {
        return std::unexpected(!notes ? notes.error() : date.error());
    }
    manifeste.notes = std::move(*notes);
    manifeste.pub_date = std::move(*date);

    // Points into `document`, which owns the JSON and must outlive every use of this pointer.
    const json* paquet = &*document;
    std::string ou;
    if (const auto plateformes = document->find("platforms"); plateformes != document->end()) {
        if (!plateformes->is_object()) {
            return std::unexpected(std::string("manifest \"platforms\" is not an object"));
        }
        const auto entree = plateformes->find(plateforme);
        // Once "platforms" exists there is no falling back to a top-level "url" or "signature": an
        // unlisted platform is an error.
        if (entree == plateformes->end() || !entree->is_object()) {
            return std::unexpected("manifest has no package for platform \"" +
                                   std::string(plateforme) + "\"");
        }
        paquet = &*entree;
        ou = "platform \"" + std::string(plateforme) + "\": ";
    }
    auto url = texte_requis(*paquet, "url", ou);
    auto signature = texte_requis(*paquet, "signature", ou);
    if (!url || !signature) {
        return std::unexpected(!url ? url.error() : signature.error());
    }
    auto minisig = texte_minisig(std::move(*signature));
    if (!minisig) {
        return std::unexpected(minisig.error());
    }
    // Over anything but https, anyone on the way could swap in another signed package.
    if (const auto adresse = analyser_url(*url); !adresse || adresse->schema != "https") {
        return std::unexpected("manifest " + ou + "package address is not https");
    }
    // The address is kept as the manifest wrote it; the parsed form served only for the scheme
    // test.
    manifeste.url = std::move(*url);
    manifeste.signature = std::move(*minisig);
    return manifeste;
}

std::expected<std::optional<Manifeste>, std::string>
mise_a_jour_annoncee(std::string_view json, std::string_view version_courante,
                     std::string_view plateforme) {
    // Checked before the manifest, so an unreadable running version is the error reported even
    // when the manifest is bad too.
    if (const auto courante = lire_version(version_courante); !courante) {
        return std::unexpected("running version: " + courante.error());
    }
    auto manifeste = lire_manifeste(json, plateforme);
    if (!manifeste) {
        return std::unexpected(manifeste.error());
    }
    return mise_a_jour_annoncee(std::move(*manifeste), version_courante);
}

// Has three outcomes: an error, an empty optional when there is nothing newer, or the manifest
// itself. The announced version is parsed again because a Manifeste passed in directly need not
// have come from lire_manifeste.
std::expected<std::optional<Manifeste>, std::string>
mise_a_jour_annoncee(Manifeste manifeste, std::string_view version_courante) {
    const auto courante = lire_version(version_courante);
    if (!courante) {
        return std::unexpected("running version: " + courante.error());
    }
    const auto annoncee = lire_version(manifeste.version);
    if (!annoncee) {
        return std::unexpected("manifest: " + annoncee.error());
    }
    // An equal version is not an update: running 1.3.0 with 1.3.0 announced gives an empty result,
    // while 1.4.0 returns the manifest.
    if (std::is_lteq(comparer_versions(*annoncee, *courante))) {
        return std::nullopt;
    }
    return manifeste;
}

} // namespace logique
