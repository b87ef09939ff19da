/*
 * Turns a JSON body into a Marque, or into the error of the first check that fails, and tests a
 * content type for PNG. The body goes through the strict JSON reader, then the field checks, and
 * the name is shortened as the result is built.
 */
#include "logique/marque.h"

#include "logique/texte/json_strict.h"

#include <algorithm>

namespace logique {

namespace {

using nlohmann::json;

[[nodiscard]] const json* champ(const json& objet, std::string_view cle) {
    const auto trouve = objet.find(cle);
    return trouve == objet.end() ? nullptr : &*trouve;
}

} // namespace

std::string borner_nom_marque(std::string_view nom) {
    std::size_t position = 0;
    for (std::size_t caracteres = 0; position < nom.size(); ++caracteres) {
        // Tested only while bytes remain, so a name of exactly the maximum length is returned
        // whole.
        if (caracteres == longueur_max_nom_marque) {
            return std::string(nom.substr(0, position));
        }
        const auto octet = static_cast<unsigned char>(nom[position]);
        std::size_t longueur = 1;
        // Lead bytes of multi-byte UTF-8 fall in this range: c3 announces 2 bytes, e2 announces 3.
        // Other bytes, stray continuations included, count as one character.
        if (octet >= 0xc2 && octet <= 0xf4) {
            longueur = octet >= 0xf0 ? 4 : octet >= 0xe0 ? 3 : 2;
        }
        // A sequence stops at its first byte that is not a continuation.
        std::size_t lus = 1;
        while (lus < longueur && position + lus < nom.size() &&
               (static_cast<unsigned char>(nom[position + lus]) & 0xc0u) == 0x80u) {
            ++lus;
        }
        position += lus;
    }
    return std::string(nom);
}

std::expected<Marque, ErreurMarque> lire_marque(std::string_view corps) {
    const auto lu = lire_json_strict(corps);
    if (!lu) {
        return std::unexpected(ErreurMarque::json_invalide);
    }
    if (!lu->is_object()) {
        return std::unexpected(ErreurMarque::pas_un_objet);
    }
    const json* nom = champ(*lu, "nom");
    const json* icone = champ(*lu, "icone");
    const json* deposee = champ(*lu, "icone_deposee");
    // The pointer tests come first because a missing key gives nullptr. "icone_deposee" may be
    // absent and then reads as false, but a JSON null there is refused.
    if (nom == nullptr || !nom->is_string() || icone == nullptr || !icone->is_string() ||
        (deposee != nullptr && !deposee->is_boolean())) {
        return std::unexpected(ErreurMarque::champ_invalide);
    }
    return Marque{borner_nom_marque(nom->get<std::string>()), icone->get<std::string>(),
                  deposee != nullptr && deposee->get<bool>()};
}

bool type_contenu_png_accepte(std::string_view valeur) noexcept {
    constexpr std::string_view prefixe = "image/png";
    // Line breaks and bytes above '~' refuse the whole value.
    const bool imprimable =
        std::ranges::all_of(valeur, [](char c) { return c == '\t' || (c >= ' ' && c <= '~'); });
    return imprimable && valeur.size() >= prefixe.size() && valeur.starts_with(prefixe);
}

} // namespace logique
