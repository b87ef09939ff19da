// The instance's brand record: the probe that proves an address leads to an instance, and the
// refresh that keeps the operator's name and icon up to date.
#include "coque/application.h"
#include "coque/fichier_durable.h"
#include "coque/magasin_reglages.h"
#include "logique/adresse.h"
#include "logique/png.h"
#include "logique/reduction.h"
#include "logique/texte_journal.h"
#include "telephone/configuration.h"

#include <filesystem>

namespace coque {
namespace {

// A brand record is a few hundred bytes; a server that sends megabytes is not an instance.
constexpr std::uint64_t taille_max_marque = 1024 * 1024;

std::pair<std::string, std::string> agent_utilisateur() {
    return {"User-Agent", "Telephone-bureau/" + std::string(configuration::version)};
}

} // namespace

std::expected<logique::Marque, EchecSonde>
Application::sonder_instance(const logique::Url& instance) {
    RequeteHttp requete{.adresse = logique::origine_instance(instance) + "/api/v1/marque",
                        .entetes = {{"Accept", "application/json"}, agent_utilisateur()},
                        .taille_max = taille_max_marque};
    const auto reponse = obtenir_en_attendant(f_.http, std::move(requete));
    if (!reponse) {
        return std::unexpected(EchecSonde{ErreurSonde::injoignable, reponse.error().texte});
    }
    if (!statut_succes(reponse->statut)) {
        return std::unexpected(
            EchecSonde{ErreurSonde::pas_une_instance, "status " + std::to_string(reponse->statut)});
    }
    if (!reponse->corps) {
        return std::unexpected(EchecSonde{ErreurSonde::pas_une_instance, reponse->erreur_corps});
    }
    auto marque = logique::lire_marque(*reponse->corps);
    if (!marque) {
        return std::unexpected(EchecSonde{ErreurSonde::pas_une_instance, "not a brand record"});
    }
    return std::move(*marque);
}

void Application::rafraichir_marque() {
    const auto instance = etat_.adresse_instance.lire();
    if (!instance) {
        return;
    }
    const auto marque = sonder_instance(*instance);
    if (!marque) {
        const auto& echec = marque.error();
        journaliser(std::string("marque non lue : ") +
                    (echec.genre == ErreurSonde::injoignable ? "injoignable" : "pas_une_instance") +
                    " (" + logique::extrait_journal(echec.raison) + ")");
        return;
    }
    etat_.reglages.modifier([&](logique::Reglages& reglages) {
        if (reglages.marque != marque->nom) {
            reglages.marque = marque->nom;
            (void)enregistrer_reglages(f_.dossiers, reglages); // a failure here is not reported
        }
    });
    if (marque->icone_deposee) {
        rafraichir_icone_operateur(*instance, *marque);
    } else {
        if (const auto dossier = f_.dossiers.configuration()) {
            std::error_code ignoree;
            std::filesystem::remove(*dossier / "icone-operateur.png", ignoree);
        }
        etat_.icone_operateur.ecrire(std::nullopt);
    }
    rafraichir_icone();
}

void Application::rafraichir_icone_operateur(const logique::Url& instance,
                                             const logique::Marque& marque) {
    // Only the instance's own origin is ever asked for the icon.
    const auto adresse = logique::analyser_url(marque.icone, &instance);
    if (!adresse || !logique::meme_origine(*adresse, instance)) {
        return;
    }
    const auto reponse =
        obtenir_en_attendant(f_.http, {.adresse = logique::serialiser_url(*adresse),
                                       .entetes = {agent_utilisateur()},
                                       .taille_max = logique::taille_max_icone});
    if (!reponse || !reponse->type_contenu ||
        !logique::type_contenu_png_accepte(*reponse->type_contenu) ||
        !statut_succes(reponse->statut) || !reponse->corps ||
        reponse->corps->size() > logique::taille_max_icone) {
        return;
    }
    const auto& corps = *reponse->corps;
    auto image = logique::decoder_png(
        std::span(reinterpret_cast<const std::uint8_t*>(corps.data()), corps.size()));
    if (!image) {
        return;
    }
    if (const auto dossier = f_.dossiers.configuration()) {
        std::error_code ignoree;
        std::filesystem::create_directories(*dossier, ignoree);
        const auto chemin = *dossier / "icone-operateur.png";
        (void)remplacer_fichier(chemin, chemin.string() + ".tmp", corps);
    }
    // Scaled down once here: every tray image is drawn from it.
    etat_.icone_operateur.ecrire(logique::reduire_image(*image, logique::cote_max_icone));
}

} // namespace coque
