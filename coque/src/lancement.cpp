// Start-up: the one-time set-up step, and what a later launch hands over.
#include "coque/application.h"
#include "coque/ligne_commande.h"
#include "coque/magasin_reglages.h"
#include "coque/schemas_url.h"
#include "logique/adresse.h"
#include "logique/image/reduction.h"
#include "logique/lien_appel.h"
#include "logique/pont/origines_coque.h"
#include "logique/pont/resultats_pont.h"
#include "logique/texte/utf8.h"
#include "telephone/configuration.h"

#include <fstream>
#include <iterator>

namespace coque {

// Members are initialised in declaration order, whatever the order written here: journal_ is built
// from f_, so f_ has to stay declared ahead of it in the class.
Application::Application(Facilites facilites)
    : f_(std::move(facilites)), journal_(f_.dossiers, f_.horloge) {}

// An empty result stands for every way of having no icon: no configuration folder, no file, or
// bytes that do not decode as PNG. preparer stores it as it is, and appliquer_marque writes the
// same empty list when the brand record has no icon.
std::vector<logique::ImageRgba> Application::lire_icone_stockee() const {
    const auto chemin = chemin_icone_operateur(f_.dossiers);
    if (!chemin) {
        return {};
    }
    std::ifstream fichier(*chemin, std::ios::binary);
    if (!fichier) {
        return {};
    }
    // istreambuf_iterator takes the raw bytes; istream_iterator would skip those that look like
    // white space and corrupt the PNG.
    const std::vector<std::uint8_t> octets{std::istreambuf_iterator<char>(fichier), {}};
    auto image = logique::decoder_png(octets);
    if (!image) {
        return {};
    }
    // Scaled once here: every tray image is drawn from these.
    return logique::images_zone(*image);
}

// Shared state is filled first, then the bridge, window, notifications and tray are wired to it,
// because their callbacks may read that state as soon as they exist. Only a refused bridge grant,
// window or tray ends the start with an error; unreadable settings or a missing icon just leave
// defaults.
std::expected<void, std::string> Application::preparer(bool minimise,
                                                       const std::vector<std::string>& arguments) {
    auto reglages = lire_reglages(f_.dossiers);
    const auto langue = logique::langue_initiale(reglages.langue, f_.langues.langues_preferees());

    // A stored portal that no longer passes the check counts as none; the file keeps its text.
    std::optional<logique::Url> instance;
    if (reglages.instance) {
        if (auto verifiee = logique::verifier_adresse(*reglages.instance)) {
            instance = std::move(*verifiee);
        }
    }

    etat_.adresse_instance.ecrire(instance);
    etat_.navigation.ecrire(
        logique::EtatNavigation{instance, std::nullopt, false, {}, std::nullopt});
    etat_.reglages.ecrire(reglages);
    etat_.images_operateur.ecrire(lire_icone_stockee());
    etat_.langue.ecrire(langue);

    journaliser("démarrage " + std::string(configuration::version) + " (" +
                std::string(logique::nom_systeme()) + "), instance " +
                (instance ? logique::origine_instance(*instance) : std::string("à saisir")));

    // The launch link's number waits for the softphone; nothing is logged or signalled for it.
    for (const auto& lien : liens_de_lancement(arguments)) {
        if (auto numero = logique::lire_lien_appel(lien)) {
            // Must be written before demarrer_mises_a_jour runs: reprendre_mise_a_jour looks at
            // this number and puts off installing a kept package while it is waiting. Only the
            // first link that reads as a call is kept.
            etat_.numero_en_attente.ecrire(std::move(numero));
            break;
        }
    }

    std::string premiere_page(logique::origines_coque::premiere_page);
    if (instance) {
        // Granted before any handler or window exists, so a refusal leaves nothing to undo from
        // the steps below.
        if (auto octroi = accorder_pont(*instance); !octroi) {
            return std::unexpected(octroi.error());
        }
        // Consumed by premier_chargement_fini, which delays the brand request until the first page
        // has loaded. Without a portal there is no instance to ask, and the local first page stays
        // selected.
        marque_apres_chargement_ = true;
        premiere_page = logique::adresse_softphone(*instance);
    }

    // Pages may call the bridge as soon as the window loads its first page.
    f_.pont.installer([this](AppelPont appel) { traiter_appel(std::move(appel)); });
    f_.pont.installer_clics([this](const ClicSignale& clic) { clic_signale(clic); });

    const auto titre = nom_affiche();
    // Each handler holds a bare this, so the Application must stay at the same address and outlive
    // the window, as it must for the bridge, notification and tray callbacks.
    GestionnairesFenetre gestionnaires{
        .navigation = [this](const DemandeNavigation& demande) { return sur_navigation(demande); },
        .nouvelle_fenetre = [this](const std::string& adresse) { sur_nouvelle_fenetre(adresse); },
        .titre_document =
            [this](const std::string& t) {
                (void)f_.fenetre.definir_titre(logique::sur_une_ligne(t));
            },
        .fermeture_demandee = [this] { fermeture_demandee(); },
        .permission =
            [this](const std::string& origine, const std::string& fonction) {
                return permission_autorisee(origine, fonction);
            },
        .contenu_arrete = [this](const std::string& raison) { contenu_web_arrete(raison); },
        .chargement_commence = [this](const std::string& adresse) { chargement_commence(adresse); },
        .chargement_reussi = [this](const std::string& adresse) { chargement_reussi(adresse); },
        .chargement_impossible =
            [this](const std::string& adresse) { chargement_impossible(adresse); },
    };
    if (auto creee = f_.fenetre.creer({premiere_page, titre, !minimise}, std::move(gestionnaires));
        !creee) {
        return std::unexpected(creee.error());
    }

    f_.notifications.sur_activation_appel([this](IdNotification id, const std::string& argument) {
        activation_notification_appel(id, argument);
    });
    f_.notifications.sur_activation_simple([this] { montrer_fenetre(); });
    f_.veille.sur_reveil([this] { reveil_systeme(); });

    if (auto zone = f_.zone.creer(
            apparence_icone(), {.menu = [this](const std::string& id) { menu_choisi(id); },
                                .clic_gauche = [this] { montrer_fenetre(); },
                                .affichage = [this](bool affichee) { affichage_zone(affichee); }});
        !zone) {
        return std::unexpected(zone.error());
    }

    // Also takes away a badge left by a copy that ended without clearing it.
    publier_badge();
    if (demande(arguments, options::portail)) {
        ouvrir_portail();
    }
    // Placed after every step that can fail, so a start that returns an error never schedules an
    // update pass.
    demarrer_mises_a_jour();
    return {};
}

void Application::premier_chargement_fini() {
    // exchange reads and clears the mark in one step. With a portal, the first call refreshes the
    // brand and gives memory back; a second call finds the mark false and the first load already
    // seen, and does neither.
    if (marque_apres_chargement_.exchange(false)) {
        rafraichir_marque();
    }
    // What the start-up needed only once (the engine's set-up, the first page's parsing) is
    // freed by now.
    if (!premier_chargement_vu_.exchange(true)) {
        f_.processus.rendre_memoire();
    }
}

void Application::au_premier_echec(std::function<void()> demarrer) {
    premier_echec_ = std::move(demarrer);
}

// The first matching option wins and the rest are ignored: arguments holding both quitter and
// repondre quit without answering. With none of the four options, the window is shown, with or
// without a link.
void Application::seconde_copie(const std::vector<std::string>& arguments) {
    if (demande(arguments, options::quitter)) {
        quitter();
        return;
    }
    if (demande(arguments, options::portail)) {
        ouvrir_portail();
        return;
    }
    if (demande(arguments, options::repondre)) {
        action_commande(logique::ActionAppel::repondre);
        return;
    }
    if (demande(arguments, options::refuser)) {
        action_commande(logique::ActionAppel::refuser);
        return;
    }
    if (auto lien = lien_transmis(arguments)) {
        // lien_recu returns silently when the address does not parse or is no call link, so the
        // window is shown below in either case.
        lien_recu({*lien});
    }
    montrer_fenetre();
}

} // namespace coque
