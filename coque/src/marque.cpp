// The instance's brand record: the probe that proves an address leads to an instance, and the
// refresh that keeps the operator's name and icon up to date.
#include "coque/application.h"
#include "coque/facilites/fichier_durable.h"
#include "coque/magasin_reglages.h"
#include "logique/adresse.h"
#include "logique/image/png.h"
#include "logique/image/reduction.h"
#include "logique/texte/texte_journal.h"
#include "telephone/configuration.h"

#include <filesystem>

namespace coque {
namespace {

// A brand record is a few hundred bytes; a server that sends megabytes is not an instance.
constexpr std::uint64_t taille_max_marque = std::uint64_t{1024} * 1024;

std::pair<std::string, std::string> agent_utilisateur() {
    return {"User-Agent", "Telephone-bureau/" + std::string(configuration::version)};
}

} // namespace

void Application::sonder_instance(const logique::Url& instance, FinSonde fin) {
    RequeteHttp requete{.adresse = logique::origine_instance(instance) + "/api/v1/marque",
                        .entetes = {{"Accept", "application/json"}, agent_utilisateur()},
                        .taille_max = taille_max_marque};
    f_.http.obtenir(std::move(requete), [fin = std::move(fin)](auto reponse) {
        if (!reponse) {
            fin(std::unexpected(EchecSonde{reponse.error().interrompue ? ErreurSonde::interrompue
                                                                       : ErreurSonde::injoignable,
                                           reponse.error().texte}));
            return;
        }
        if (!statut_succes(reponse->statut)) {
            fin(std::unexpected(EchecSonde{ErreurSonde::pas_une_instance,
                                           "status " + std::to_string(reponse->statut)}));
            return;
        }
        if (!reponse->corps) {
            fin(std::unexpected(EchecSonde{ErreurSonde::pas_une_instance, reponse->erreur_corps}));
            return;
        }
        auto marque = logique::lire_marque(*reponse->corps);
        if (!marque) {
            fin(std::unexpected(EchecSonde{ErreurSonde::pas_une_instance, "not a brand record"}));
            return;
        }
        fin(std::move(*marque));
    });
}

void Application::rafraichir_marque() {
    const auto instance = etat_.adresse_instance.lire();
    if (!instance) {
        return;
    }
    sonder_instance(*instance, [this, instance = *instance](auto marque) {
        if (!marque) {
            const auto& echec = marque.error();
            if (echec.genre != ErreurSonde::interrompue) {
                journaliser(
                    std::string("marque non lue : ") +
                    (echec.genre == ErreurSonde::injoignable ? "injoignable" : "pas_une_instance") +
                    " (" + logique::extrait_journal(echec.raison) + ")");
            }
            return;
        }
        f_.executeur.lancer(
            [this, instance, marque = std::move(*marque)] { appliquer_marque(instance, marque); });
    });
}

// On a worker: the name in the settings, then the icon; the tray shows both once they are known.
void Application::appliquer_marque(const logique::Url& instance, const logique::Marque& marque) {
    const bool nouveau_nom = etat_.reglages.modifier([&](logique::Reglages& reglages) {
        return std::exchange(reglages.marque, marque.nom) != marque.nom;
    });
    if (nouveau_nom) {
        (void)sauver_reglages(); // a failure here is not reported
    }
    if (marque.icone_deposee) {
        rafraichir_icone_operateur(instance, marque);
        return;
    }
    if (const auto chemin = chemin_icone_operateur(f_.dossiers)) {
        std::error_code ignoree;
        std::filesystem::remove(*chemin, ignoree);
    }
    etat_.images_operateur.ecrire({});
    rafraichir_icone();
}

void Application::rafraichir_icone_operateur(const logique::Url& instance,
                                             const logique::Marque& marque) {
    // Only the instance's own origin is ever asked for the icon.
    const auto adresse = logique::analyser_url(marque.icone, &instance);
    if (!adresse || !logique::meme_origine(*adresse, instance)) {
        rafraichir_icone();
        return;
    }
    f_.http.obtenir({.adresse = logique::serialiser_url(*adresse),
                     .entetes = {agent_utilisateur()},
                     .taille_max = logique::taille_max_icone},
                    [this](auto reponse) {
                        if (!reponse && reponse.error().interrompue) {
                            return;
                        }
                        std::optional<std::string> png;
                        if (reponse && reponse->type_contenu &&
                            logique::type_contenu_png_accepte(*reponse->type_contenu) &&
                            statut_succes(reponse->statut) && reponse->corps &&
                            reponse->corps->size() <= logique::taille_max_icone) {
                            png = std::move(reponse->corps);
                        }
                        f_.executeur.lancer(
                            [this, png = std::move(png)] { enregistrer_icone_operateur(png); });
                    });
}

// On a worker: an accepted icon is decoded, stored and shown; otherwise the tray keeps its image.
void Application::enregistrer_icone_operateur(const std::optional<std::string>& png) {
    std::optional<logique::ImageRgba> image;
    if (png) {
        if (auto lue = logique::decoder_png(
                std::span(reinterpret_cast<const std::uint8_t*>(png->data()), png->size()))) {
            image = std::move(*lue);
        }
    }
    if (image) {
        if (const auto chemin = chemin_icone_operateur(f_.dossiers)) {
            std::error_code ignoree;
            std::filesystem::create_directories(chemin->parent_path(), ignoree);
            (void)remplacer_fichier(*chemin, chemin->string() + ".tmp", *png);
        }
        // Scaled once here: every tray image is drawn from these.
        etat_.images_operateur.ecrire(logique::images_zone(*image));
    }
    rafraichir_icone();
}

} // namespace coque
