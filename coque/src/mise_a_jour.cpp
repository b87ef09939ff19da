// Self-update of a per-user installation: a pass 30 seconds after start-up and then 6 hours after
// each pass; a newer version is downloaded and verified at once, but installed only when no call
// is in progress. The system's package manager updates the other installations.
#include "coque/application.h"
#include "logique/mise_a_jour/manifeste.h"
#include "logique/mise_a_jour/paquet_signe.h"
#include "logique/texte/texte_journal.h"
#include "telephone/configuration.h"

#include <chrono>

namespace coque {
namespace {

using namespace std::chrono_literals;
constexpr auto premier_delai = 30s;
constexpr auto intervalle = std::chrono::seconds(21600);
// Far above any build of the program; a server sending more is not sending our package.
constexpr std::uint64_t taille_max_paquet = 256ull * 1024 * 1024;
// Download hosts commonly answer through a redirection or two.
constexpr int redirections_max = 5;

// The package's signature, and what it vouches for: a newer version, the one announced, for
// this platform.
std::expected<logique::PaquetSigne, std::string>
verifier_paquet(std::string_view version_annoncee, std::string_view signature,
                std::span<const std::uint8_t> paquet) {
    return logique::verifier_paquet({.cle_publique = configuration::cle_publique_maj,
                                     .version_courante = configuration::version,
                                     .version_annoncee = version_annoncee,
                                     .plateforme = configuration::plateforme_paquet},
                                    signature, paquet);
}

} // namespace

void Application::demarrer_mises_a_jour() {
    const auto installation = f_.installateur.installation();
    switch (installation.genre) {
    case GenreInstallation::utilisateur:
        f_.executeur.apres(premier_delai, [this] { passe_mise_a_jour(); });
        return;
    case GenreInstallation::isolee:
        journaliser("mise à jour désactivée : " + installation.raison);
        return;
    case GenreInstallation::systeme:
        // The package manager updates what it installed; asking the update server too would only
        // download a package that cannot be installed.
        journaliser("mise à jour par le système : " + installation.raison);
        // It replaces the program under our feet; the new one runs once no call is left to cut.
        f_.installateur.sur_remplacement([this] {
            journaliser("mise à jour par le système : programme remplacé");
            hors_appel([this] {
                journaliser("mise à jour par le système : redémarrage");
                f_.processus.relancer();
            });
        });
        return;
    }
}

void Application::passe_mise_a_jour() {
    chercher_mise_a_jour([this](std::optional<std::string> erreur) {
        if (erreur) {
            journaliser("mise à jour : " + logique::extrait_journal(*erreur));
        }
        f_.executeur.apres(intervalle, [this] { passe_mise_a_jour(); });
    });
}

void Application::chercher_mise_a_jour(FinMiseAJour fin) {
    f_.http.obtenir({.adresse = std::string(configuration::serveur_maj) +
                                std::string(configuration::chemin_manifeste),
                     .entetes = {},
                     .limite = std::chrono::minutes(1),
                     .taille_max = std::uint64_t{1024} * 1024,
                     .redirections_max = redirections_max},
                    [this, fin = std::move(fin)](auto manifeste) mutable {
                        recevoir_manifeste(std::move(manifeste), std::move(fin));
                    });
}

void Application::recevoir_manifeste(std::expected<ReponseHttp, ErreurHttp> manifeste,
                                     FinMiseAJour fin) {
    if (!manifeste && manifeste.error().interrompue) {
        return; // the program is leaving: the pass just ends
    }
    if (!manifeste || !manifeste->corps) {
        fin("Manifest request failed: " +
            (manifeste ? manifeste->erreur_corps : manifeste.error().texte));
        return;
    }
    if (!statut_succes(manifeste->statut)) {
        fin("Manifest request failed with status: " + std::to_string(manifeste->statut));
        return;
    }
    auto annonce = logique::mise_a_jour_annoncee(*manifeste->corps, configuration::version,
                                                 configuration::plateforme_paquet);
    if (!annonce) {
        fin(annonce.error());
        return;
    }
    if (!*annonce) {
        fin(std::nullopt); // already the latest: nothing is written
        return;
    }
    auto nouvelle = std::move(**annonce);
    // Tried here and rolled back: downloading it again would only fail the same way.
    if (nouvelle.version == f_.installateur.version_ecartee()) {
        fin("version " + logique::extrait_journal(nouvelle.version) +
            " écartée : elle n'a pas démarré ici, une version plus récente est attendue");
        return;
    }
    journaliser("mise à jour " + std::string(configuration::version) + " → " +
                logique::extrait_journal(nouvelle.version) + " : téléchargement");
    auto requete = RequeteHttp{.adresse = nouvelle.url,
                               .entetes = {},
                               .limite = std::chrono::minutes(30),
                               .taille_max = taille_max_paquet,
                               .redirections_max = redirections_max};
    f_.http.obtenir(std::move(requete), [this, nouvelle = std::move(nouvelle),
                                         fin = std::move(fin)](auto paquet) mutable {
        if (!paquet && paquet.error().interrompue) {
            return;
        }
        if (!paquet) {
            fin("Download request failed: " + paquet.error().texte);
            return;
        }
        if (!statut_succes(paquet->statut)) {
            fin("Download request failed with status: " + std::to_string(paquet->statut));
            return;
        }
        if (!paquet->corps) {
            fin("Download request failed: " + paquet->erreur_corps);
            return;
        }
        // Checking the signature of a large package is a worker's job, not the network's.
        f_.executeur.lancer([this, nouvelle = std::move(nouvelle),
                             corps = std::move(*paquet->corps), fin = std::move(fin)]() mutable {
            std::vector<std::uint8_t> octets(corps.begin(), corps.end());
            const auto signe = verifier_paquet(nouvelle.version, nouvelle.signature, octets);
            if (!signe) {
                fin(signe.error());
                return;
            }
            installer_apres_appel(signe->version, std::move(octets), nouvelle.signature,
                                  std::move(fin));
        });
    });
}

void Application::installer_apres_appel(std::string nouvelle_version,
                                        std::vector<std::uint8_t> paquet, std::string signature,
                                        FinMiseAJour fin) {
    hors_appel([this, nouvelle_version = std::move(nouvelle_version), paquet = std::move(paquet),
                signature = std::move(signature), fin = std::move(fin)] {
        journaliser("mise à jour " + nouvelle_version + " : installation");
        // Checked again right before it replaces the program.
        if (auto verifie = verifier_paquet(nouvelle_version, signature, paquet); !verifie) {
            fin(verifie.error());
            return;
        }
        if (auto installe = f_.installateur.installer(paquet, nouvelle_version); !installe) {
            fin(installe.error());
            return;
        }
        // The installer's watcher waits for this process to end before it starts the new one.
        f_.processus.quitter(0);
    });
}

} // namespace coque
