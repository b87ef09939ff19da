/*
 * Switches the program's start at sign-in on or off by writing or deleting one desktop entry, and
 * tells the current state by reading that entry. Both operations work out the path afresh and keep
 * nothing in memory, so a change made by another program counts at the next question.
 */
#include "demarrage_xdg.h"

#include "coque/facilites/fichier_durable.h"
#include "entree_autostart.h"
#include "telephone/configuration.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace plateforme {

DemarrageXdg::DemarrageXdg(std::filesystem::path programme) : programme_(std::move(programme)) {}

std::expected<std::filesystem::path, std::string> DemarrageXdg::chemin_entree() {
    std::filesystem::path configuration;
    // An unset, empty or relative value falls through to HOME. With HOME=/home/u, the folder
    // becomes /home/u/.config.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        configuration = xdg;
    } else if (const char* maison = std::getenv("HOME"); maison && maison[0] == '/') {
        configuration = std::filesystem::path(maison) / ".config";
    } else {
        return std::unexpected(
            std::string("dossier de configuration introuvable (ni XDG_CONFIG_HOME ni HOME)"));
    }
    return configuration / "autostart" / (std::string(configuration::identifiant) + ".desktop");
}

std::expected<bool, std::string> DemarrageXdg::actif() const {
    const auto chemin = chemin_entree();
    if (!chemin) {
        return std::unexpected(chemin.error());
    }
    std::error_code erreur;
    const auto etat = std::filesystem::status(*chemin, erreur);
    // Tested before the error code, which may also be set when the file is merely absent. A link
    // leading nowhere counts as absent too, because status follows links.
    if (etat.type() == std::filesystem::file_type::not_found) {
        return false;
    }
    if (erreur) {
        return std::unexpected(chemin->string() + " : " + erreur.message());
    }
    std::ifstream fichier(*chemin, std::ios::binary);
    if (!fichier) {
        return std::unexpected(chemin->string() + " : " + std::strerror(errno));
    }
    std::ostringstream contenu;
    contenu << fichier.rdbuf();
    // An empty file passes this test: copying nothing marks the string stream as failed, not the
    // file, and entree_active then receives an empty text.
    if (fichier.bad()) {
        return std::unexpected(chemin->string() + " : lecture impossible");
    }
    return entree_active(contenu.str());
}

std::expected<void, std::string> DemarrageXdg::changer(bool actif) {
    const auto chemin = chemin_entree();
    if (!chemin) {
        return std::unexpected(chemin.error());
    }
    std::error_code erreur;
    if (!actif) {
        std::filesystem::remove(*chemin, erreur);
        // A missing entry (or a folder where none can be) is already what was asked for.
        if (erreur && erreur != std::errc::not_a_directory) {
            return std::unexpected(chemin->string() + " : " + erreur.message());
        }
        return {};
    }
    // Checked only when switching on, so an existing entry can be removed whatever the program's
    // path is.
    if (!programme_.is_absolute()) {
        return std::unexpected("chemin du programme non absolu : " + programme_.string());
    }
    // The command is settled before anything touches the disk, so a path that valeur_exec refuses
    // leaves neither a new folder nor a changed entry.
    const auto exec = valeur_exec(programme_.string(), {"--minimise"});
    if (!exec) {
        return std::unexpected(exec.error());
    }
    std::filesystem::create_directories(chemin->parent_path(), erreur);
    if (erreur) {
        return std::unexpected(chemin->parent_path().string() + " : " + erreur.message());
    }
    // The temporary name lies beside the entry and ends in .desktop.tmp, so the desktop does not
    // take a leftover for an autostart entry.
    auto temporaire = *chemin;
    temporaire += ".tmp";
    if (auto ecrit = coque::remplacer_fichier(*chemin, temporaire,
                                              contenu_entree(configuration::nom_produit, *exec));
        !ecrit) {
        return std::unexpected(chemin->string() + " : " + ecrit.error());
    }
    return {};
}

} // namespace plateforme
