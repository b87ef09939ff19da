// Any JSON text as a command's arguments: every reader answers, and a refusal names its command.
#include "logique/pont/arguments_pont.h"
#include "logique/texte/json_strict.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void verifier_refus(const std::string& erreur, std::string_view commande) {
    // With an empty detail, erreur_argument gives the beginning shared by this command's refusals,
    // so the rest of the message is free.
    if (!erreur.starts_with(logique::erreur_argument(commande, ""))) {
        std::abort();
    }
}

} // namespace

// Text that is not strict JSON stops here, before any reader. Otherwise the same parsed value goes
// to each reader in turn, whichever command it was meant for, so a reader also meets arguments
// shaped for another.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    const auto arguments = logique::lire_json_strict(texte);
    if (!arguments) {
        return 0;
    }
    // A successful reading is not checked further; only a refusal is, against the command's name
    // written here, which must match the one the reader uses.
    if (const auto lu = logique::lire_arguments_etat(*arguments); !lu) {
        verifier_refus(lu.error(), "bureau_etat");
    }
    if (const auto lu = logique::lire_arguments_appel_entrant(*arguments); !lu) {
        verifier_refus(lu.error(), "bureau_appel_entrant");
    }
    if (const auto lu = logique::lire_arguments_essai_notification(*arguments); !lu) {
        verifier_refus(lu.error(), "bureau_essai_notification");
    }
    if (const auto lu = logique::lire_arguments_langue(*arguments); !lu) {
        verifier_refus(lu.error(), "bureau_langue");
    }
    if (const auto lu = logique::lire_arguments_demarrage(*arguments); !lu) {
        verifier_refus(lu.error(), "bureau_demarrage");
    }
    if (const auto lu = logique::lire_arguments_configurer(*arguments); !lu) {
        verifier_refus(lu.error(), "configurer_instance");
    }
    (void)logique::commande_de(texte);
    return 0;
}
