/*
 * Turns the JSON arguments of a bridge command into a typed structure, or into an error text
 * naming the command and the first bad key. Each reading function wraps the JSON in a short-lived
 * reader, asks for its keys in a fixed order and returns at the first failure, so a caller never
 * gets a half-filled structure. Values are not converted between types, and keys that are not
 * asked for are ignored.
 */
#include "logique/pont/arguments_pont.h"

#include <array>
#include <limits>
#include <utility>

namespace logique {

namespace {

using nlohmann::json;

// Reads the keys of one command in order; the first failure is kept as the call's error.
class Lecteur {
public:
    // The JSON is held by reference, not copied, so it must outlive the reader; the functions
    // below use the reader within a single call.
    Lecteur(Commande commande, const json& arguments)
        : commande_(nom_commande(commande)), arguments_(arguments) {}

    // The value under the key, or nullptr when the key (or the whole object) is missing.
    [[nodiscard]] const json* valeur(std::string_view cle) const {
        // An array, a text or null has no keys, so each key reads as missing and the required
        // getters fail on the first one they ask for.
        if (!arguments_.is_object()) {
            return nullptr;
        }
        const auto trouve = arguments_.find(cle);
        return trouve == arguments_.end() ? nullptr : &*trouve;
    }

    // A non-object argument is refused, except null (nothing sent) when every key may be absent.
    [[nodiscard]] bool objet_accepte(bool nul_permis) const {
        return arguments_.is_object() || (nul_permis && arguments_.is_null());
    }

    // A missing key, a null and a value of another type all give the same error. An empty text is
    // accepted.
    [[nodiscard]] std::expected<std::string, std::string> texte(std::string_view cle) const {
        const json* v = valeur(cle);
        if (v == nullptr || !v->is_string()) {
            return std::unexpected(erreur(cle));
        }
        return v->get<std::string>();
    }

    [[nodiscard]] std::expected<bool, std::string> booleen(std::string_view cle) const {
        const json* v = valeur(cle);
        if (v == nullptr || !v->is_boolean()) {
            return std::unexpected(erreur(cle));
        }
        return v->get<bool>();
    }

    // A JSON integer from 0 to 4294967295; a number written with a fraction or an exponent is
    // not an integer here, even 3.0.
    [[nodiscard]] std::expected<std::uint32_t, std::string> entier_32(std::string_view cle) const {
        constexpr auto maximum = std::numeric_limits<std::uint32_t>::max();
        const json* v = valeur(cle);
        // The library stores a plain non-negative integer as unsigned. The value is read in 64
        // bits and checked before it is narrowed: 4294967296 is refused, where a direct cast would
        // turn it into 0.
        if (v != nullptr && v->is_number_unsigned()) {
            const auto n = v->get<std::uint64_t>();
            if (n <= maximum) {
                return static_cast<std::uint32_t>(n);
            }
        } else if (v != nullptr && v->is_number_integer()) {
            // "-0" is read as a signed zero.
            const auto n = v->get<std::int64_t>();
            // Negative values such as -1 arrive here and fall through to the error.
            if (n >= 0 && n <= static_cast<std::int64_t>(maximum)) {
                return static_cast<std::uint32_t>(n);
            }
        }
        return std::unexpected(erreur(cle));
    }

    [[nodiscard]] std::string erreur(std::string_view cle) const {
        return erreur_argument(commande_, cle);
    }

private:
    std::string_view commande_;
    const json& arguments_;
};

} // namespace

// For a command "x" and a key "ligne" the text is "argument invalide pour x : ligne".
std::string erreur_argument(std::string_view commande, std::string_view cle) {
    std::string texte = "argument invalide pour ";
    texte.append(commande).append(" : ").append(cle);
    return texte;
}

std::string erreur_commande_inconnue(std::string_view nom) {
    std::string texte = "commande inconnue : ";
    texte.append(nom);
    return texte;
}

// The reading order decides which error is reported: when both "ligne" and "manques" are wrong,
// only "ligne" is named.
std::expected<ArgumentsEtat, std::string> lire_arguments_etat(const json& arguments) {
    const Lecteur lecteur(Commande::bureau_etat, arguments);
    ArgumentsEtat resultat;
    auto ligne = lecteur.texte("ligne");
    if (!ligne) {
        return std::unexpected(std::move(ligne.error()));
    }
    resultat.ligne = std::move(*ligne);
    const auto manques = lecteur.entier_32("manques");
    if (!manques) {
        return std::unexpected(manques.error());
    }
    resultat.manques = *manques;
    const auto en_appel = lecteur.booleen("en_appel");
    if (!en_appel) {
        return std::unexpected(en_appel.error());
    }
    resultat.en_appel = *en_appel;
    return resultat;
}

std::expected<ArgumentsAppelEntrant, std::string>
lire_arguments_appel_entrant(const json& arguments) {
    const Lecteur lecteur(Commande::bureau_appel_entrant, arguments);
    ArgumentsAppelEntrant resultat;
    // Each pair ties a key to the field it fills, and the list order is the order of checking. The
    // pointers aim into the local result, which outlives the loop. A further required text needs
    // only one more pair here.
    for (auto [cle, champ] :
         {std::pair{"titre", &resultat.titre}, std::pair{"corps", &resultat.corps},
          std::pair{"repondre", &resultat.repondre}, std::pair{"refuser", &resultat.refuser}}) {
        auto texte = lecteur.texte(cle);
        if (!texte) {
            return std::unexpected(std::move(texte.error()));
        }
        *champ = std::move(*texte);
    }
    return resultat;
}

std::expected<ArgumentsEssaiNotification, std::string>
lire_arguments_essai_notification(const json& arguments) {
    const Lecteur lecteur(Commande::bureau_essai_notification, arguments);
    ArgumentsEssaiNotification resultat;
    // Works as for the incoming call, with two texts; both are required.
    for (auto [cle, champ] :
         {std::pair{"titre", &resultat.titre}, std::pair{"corps", &resultat.corps}}) {
        auto texte = lecteur.texte(cle);
        if (!texte) {
            return std::unexpected(std::move(texte.error()));
        }
        *champ = std::move(*texte);
    }
    return resultat;
}

std::expected<ArgumentsLangue, std::string> lire_arguments_langue(const json& arguments) {
    const Lecteur lecteur(Commande::bureau_langue, arguments);
    // Only the type is checked here; any text passes, whether or not it names a known language.
    auto langue = lecteur.texte("langue");
    if (!langue) {
        return std::unexpected(std::move(langue.error()));
    }
    return ArgumentsLangue{std::move(*langue)};
}

std::expected<ArgumentsDemarrage, std::string> lire_arguments_demarrage(const json& arguments) {
    const Lecteur lecteur(Commande::bureau_demarrage, arguments);
    // This must come before the lookup: for an array or a text, the lookup would report "actif" as
    // missing, and the call would pass as one that left it out.
    if (!lecteur.objet_accepte(true)) {
        return std::unexpected(lecteur.erreur("actif"));
    }
    const json* actif = lecteur.valeur("actif");
    // No arguments at all, an object without the key and an explicit null all mean the same: the
    // structure keeps its default.
    if (actif == nullptr || actif->is_null()) {
        return ArgumentsDemarrage{};
    }
    if (!actif->is_boolean()) {
        return std::unexpected(lecteur.erreur("actif"));
    }
    return ArgumentsDemarrage{actif->get<bool>()};
}

std::expected<ArgumentsConfigurer, std::string> lire_arguments_configurer(const json& arguments) {
    const Lecteur lecteur(Commande::configurer_instance, arguments);
    auto adresse = lecteur.texte("adresse");
    if (!adresse) {
        return std::unexpected(std::move(adresse.error()));
    }
    // The address is handed on as written; it is not parsed at this point.
    return ArgumentsConfigurer{std::move(*adresse)};
}

} // namespace logique
