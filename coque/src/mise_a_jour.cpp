// Self-update of a per-user installation: a pass 30 seconds after start-up and then 6 hours after
// each pass. The manifest's signature is checked first (key, version, platform, file), so that a
// package that cannot be taken is never fetched; a newer version is then downloaded to a private
// file and verified there, never whole in memory. It is installed only when no call is in
// progress; until then it is kept, and installed first thing at the next start if the program
// ends meanwhile, so that a page which never reports the end of a call cannot hold it back. The
// system's package manager updates the other installations.
#include "coque/application.h"
#include "coque/dossier_prive.h"
#include "logique/mise_a_jour/manifeste.h"
#include "logique/mise_a_jour/minisign.h"
#include "logique/mise_a_jour/paquet_signe.h"
#include "logique/texte/texte_journal.h"
#include "telephone/configuration.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

namespace coque {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
constexpr auto premier_delai = 30s;
constexpr auto intervalle = std::chrono::seconds(21600);
// Far above any build of the program; a server sending more is not sending our package.
constexpr std::uint64_t taille_max_paquet = 256ull * 1024 * 1024;
// Download hosts commonly answer through a redirection or two.
constexpr int redirections_max = 5;
// Under the program's local data folder: one private folder per download, and the verified
// package waiting for its installation.
constexpr std::string_view dossier_maj = "mise-a-jour";
constexpr std::string_view dossier_attente = "attente";
constexpr std::string_view prefixe_telechargement = "telechargement-";
constexpr std::string_view extension_signature = ".minisig";

logique::AttentePaquet attente_paquet(std::string_view version_annoncee,
                                      std::string_view nom_fichier) {
    return {.cle_publique = configuration::cle_publique_maj,
            .version_courante = configuration::version,
            .version_annoncee = version_annoncee,
            .plateforme = configuration::plateforme_paquet,
            .nom_fichier = nom_fichier};
}

std::optional<fs::path> chemin_maj(const Dossiers& dossiers) {
    const auto donnees = dossiers.donnees_locales();
    if (!donnees) {
        return std::nullopt;
    }
    return *donnees / std::string(dossier_maj);
}

std::optional<std::string> lire_texte(const fs::path& chemin) {
    std::ifstream fichier(chemin, std::ios::binary);
    if (!fichier) {
        return std::nullopt;
    }
    std::ostringstream texte;
    texte << fichier.rdbuf();
    return std::move(texte).str();
}

// A verified package kept from an earlier run: its file and signature.
struct PaquetGarde {
    fs::path fichier;
    std::string signature;
};

// The entries of `dossier`, none when it cannot be read.
std::vector<fs::path> entrees(const fs::path& dossier) {
    std::vector<fs::path> resultat;
    std::error_code erreur;
    for (auto entree = fs::directory_iterator(dossier, erreur);
         !erreur && entree != fs::directory_iterator(); entree.increment(erreur)) {
        resultat.push_back(entree->path());
    }
    return resultat;
}

std::optional<PaquetGarde> paquet_garde(const fs::path& attente) {
    for (const auto& chemin : entrees(attente)) {
        if (!chemin.filename().string().ends_with(extension_signature)) {
            if (auto signature = lire_texte(chemin.string() + std::string(extension_signature))) {
                return PaquetGarde{chemin, std::move(*signature)};
            }
        }
    }
    return std::nullopt;
}

// The version a signature names, before it is checked.
std::string version_signee(std::string_view signature) {
    const auto lue = logique::lire_signature_minisign(signature);
    if (!lue) {
        return {};
    }
    const auto signe = logique::lire_commentaire_paquet(lue->commentaire_de_confiance);
    return signe ? signe->version : std::string();
}

} // namespace

void Application::demarrer_mises_a_jour() {
    // Finding the kind of installation may read the package manager's file lists: a worker's
    // job, not the UI thread's while the first page's request waits for its event loop.
    f_.executeur.lancer([this] {
        f_.executeur.sur_fil_principal([this, installation = f_.installateur.installation()] {
            demarrer_mises_a_jour(installation);
        });
    });
}

void Application::demarrer_mises_a_jour(const Installation& installation) {
    switch (installation.genre) {
    case GenreInstallation::utilisateur:
        // The files of an earlier run first: a kept package is installed before anything else.
        f_.executeur.lancer([this] { reprendre_mise_a_jour(); });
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
    // A verified version waits for the end of a call: nothing newer is needed meanwhile.
    if (etat_.mise_a_jour_en_attente.lire()) {
        f_.executeur.apres(intervalle, [this] { passe_mise_a_jour(); });
        return;
    }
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
    auto nom_fichier = logique::nom_fichier_paquet(nouvelle.url);
    // Whatever the signature itself can tell is checked before a byte of the package is asked.
    if (auto signe = logique::verifier_signature_paquet(
            attente_paquet(nouvelle.version, nom_fichier), nouvelle.signature);
        !signe) {
        fin(signe.error());
        return;
    }
    journaliser("mise à jour " + std::string(configuration::version) + " → " +
                logique::extrait_journal(nouvelle.version) + " : téléchargement");
    // Creating its folder is file work: a worker's, not the network thread's.
    f_.executeur.lancer([this, nouvelle = std::move(nouvelle), nom_fichier = std::move(nom_fichier),
                         fin = std::move(fin)]() mutable {
        telecharger(std::move(nouvelle), std::move(nom_fichier), std::move(fin));
    });
}

void Application::telecharger(logique::Manifeste nouvelle, std::string nom_fichier,
                              FinMiseAJour fin) {
    const auto parent = chemin_maj(f_.dossiers);
    if (!parent) {
        fin(std::string("no folder for the download"));
        return;
    }
    auto dossier = DossierPrive::creer(*parent, prefixe_telechargement);
    if (!dossier) {
        fin(dossier.error());
        return;
    }
    // Removed with the last of these closures: refused, failed, interrupted or kept.
    std::shared_ptr<DossierPrive> telechargement = std::move(*dossier);
    auto requete = RequeteHttp{.adresse = nouvelle.url,
                               .entetes = {},
                               .limite = std::chrono::minutes(30),
                               .taille_max = taille_max_paquet,
                               .redirections_max = redirections_max,
                               .fichier = telechargement->chemin() / nom_fichier};
    f_.http.obtenir(std::move(requete), [this, nouvelle = std::move(nouvelle),
                                         nom_fichier = std::move(nom_fichier), telechargement,
                                         fin = std::move(fin)](auto paquet) mutable {
        if (!paquet && paquet.error().interrompue) {
            return;
        }
        if (!paquet) {
            telechargement.reset(); // the folder goes before the failure is told
            fin("Download request failed: " + paquet.error().texte);
            return;
        }
        if (!statut_succes(paquet->statut)) {
            telechargement.reset();
            fin("Download request failed with status: " + std::to_string(paquet->statut));
            return;
        }
        if (!paquet->corps) {
            telechargement.reset();
            fin("Download request failed: " + paquet->erreur_corps);
            return;
        }
        // Checking the signature of a large package is a worker's job, not the network's.
        f_.executeur.lancer(
            [this, nouvelle = std::move(nouvelle), nom_fichier = std::move(nom_fichier),
             telechargement = std::move(telechargement), fin = std::move(fin)]() mutable {
                const auto fichier = telechargement->chemin() / nom_fichier;
                const auto signe = logique::verifier_paquet(
                    attente_paquet(nouvelle.version, nom_fichier), nouvelle.signature, fichier);
                if (!signe) {
                    telechargement.reset();
                    fin(signe.error());
                    return;
                }
                // Kept, with its signature, until it is installed: by this run once no call is in
                // progress, or by the next start.
                const auto attente =
                    telechargement->chemin().parent_path() / std::string(dossier_attente);
                auto garde = telechargement->ecrire(nom_fichier + std::string(extension_signature),
                                                    nouvelle.signature);
                if (garde) {
                    garde = telechargement->garder(attente);
                }
                if (!garde) {
                    telechargement.reset();
                    fin(garde.error());
                    return;
                }
                installer_apres_appel(signe->version, attente / nom_fichier, nouvelle.signature,
                                      std::move(fin));
            });
    });
}

void Application::reprendre_mise_a_jour() {
    const auto parent = chemin_maj(f_.dossiers);
    if (!parent) {
        return;
    }
    // Downloads an earlier run left unfinished (it was killed) go.
    std::error_code erreur;
    for (const auto& chemin : entrees(*parent)) {
        if (chemin.filename() != dossier_attente) {
            fs::remove_all(chemin, erreur);
        }
    }
    const auto attente = *parent / std::string(dossier_attente);
    if (!fs::exists(attente, erreur)) {
        return;
    }
    const auto garde = paquet_garde(attente);
    const auto version = garde ? version_signee(garde->signature) : std::string();
    if (garde && !version.empty() && version != f_.installateur.version_ecartee()) {
        // Started by a call link: the number is dialled first, and the update follows the call.
        if (etat_.numero_en_attente.lire()) {
            f_.executeur.apres(premier_delai, [this] { reprendre_mise_a_jour(); });
            return;
        }
        journaliser("mise à jour " + logique::extrait_journal(version) +
                    " : gardée par l'exécution précédente");
        // Verified again before it is installed; a failure leaves the passes as usual.
        installer_apres_appel(
            version, garde->fichier, garde->signature, [this](std::optional<std::string> echec) {
                if (echec) {
                    journaliser("mise à jour : " + logique::extrait_journal(*echec));
                }
            });
        return;
    }
    // Nothing usable, or a version that did not start here: the passes decide afresh.
    fs::remove_all(attente, erreur);
}

void Application::installer_apres_appel(std::string nouvelle_version, fs::path paquet,
                                        std::string signature, FinMiseAJour fin) {
    etat_.mise_a_jour_en_attente.ecrire(nouvelle_version);
    hors_appel([this, nouvelle_version = std::move(nouvelle_version), paquet = std::move(paquet),
                signature = std::move(signature), fin = std::move(fin)] {
        journaliser("mise à jour " + nouvelle_version + " : installation");
        const auto terminer = [&] {
            etat_.mise_a_jour_en_attente.ecrire(std::nullopt);
            std::error_code ignoree;
            fs::remove_all(paquet.parent_path(), ignoree);
        };
        // Checked again right before it replaces the program: the file is read anew.
        const auto nom_fichier = paquet.filename().string();
        if (auto verifie = logique::verifier_paquet(attente_paquet(nouvelle_version, nom_fichier),
                                                    signature, paquet);
            !verifie) {
            terminer();
            fin(verifie.error());
            return;
        }
        auto installe = f_.installateur.installer(paquet, nouvelle_version);
        // Installed or not installable here: either way it is not tried again.
        terminer();
        if (!installe) {
            fin(installe.error());
            return;
        }
        // The installer's watcher waits for this process to end before it starts the new one.
        f_.processus.quitter(0);
    });
}

} // namespace coque
