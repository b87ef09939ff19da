#include "logique/texte/langue.h"

#include "logique/texte/utf8.h"

namespace logique {

std::optional<Langue> langue_de(std::string_view texte) noexcept {
    const std::string_view tag = rogner(texte);
    if (tag.size() != 2) {
        return std::nullopt;
    }
    if (egal_sans_casse_ascii(tag, "fr")) {
        return Langue::fr;
    }
    if (egal_sans_casse_ascii(tag, "en")) {
        return Langue::en;
    }
    return std::nullopt;
}

std::string_view texte_langue(Langue langue) noexcept {
    return langue == Langue::en ? "en" : "fr";
}

Langue langue_initiale(const std::optional<std::string>& stockee,
                       std::span<const std::string> preferees) noexcept {
    if (stockee) {
        if (const auto lue = langue_de(*stockee)) {
            return *lue;
        }
    }
    // "fr-FR", "fr_CA", "fr.UTF-8", "fr@euro": the code is what precedes the first separator.
    // "C" and "POSIX" (no LANG, or LANG=C.UTF-8) name no language at all: they do not count.
    for (const std::string_view nom : preferees) {
        const std::string_view code = nom.substr(0, nom.find_first_of("-_.@"));
        if (egal_sans_casse_ascii(code, "C") || egal_sans_casse_ascii(code, "POSIX")) {
            continue;
        }
        return code.size() == 2 && egal_sans_casse_ascii(code, "fr") ? Langue::fr : Langue::en;
    }
    return Langue::fr;
}

} // namespace logique
