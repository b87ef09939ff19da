// The main window and its web view, as the desktop layer offers them. Every operation is called
// on the UI thread (Executeur::sur_fil_principal gets there), except existe(), safe from any.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace coque {

struct DescriptionFenetre {
    std::string adresse; // first page
    std::string titre;
    bool visible = true;
};

// A navigation as the engine describes it; the engine does not say which frame asked for it.
struct DemandeNavigation {
    std::string adresse;
    // The top-level document is navigated (else a frame, which asks with call links only).
    bool cadre_principal = true;
    // A server's redirect of the navigation in progress.
    bool redirection = false;
};

// What the core answers to the web view's events. Handlers run on the UI thread.
struct GestionnairesFenetre {
    // Before a top-level navigation, or a frame's to a call link: true lets it proceed.
    std::function<bool(const DemandeNavigation& demande)> navigation;
    // The user asked for a new window (a click or key press, as the engine reports it; a script
    // alone never gets here); the desktop layer always declines the window afterwards.
    std::function<void(const std::string& adresse)> nouvelle_fenetre;
    std::function<void(const std::string& titre)> titre_document;
    // The window was asked to close; the desktop layer keeps it alive.
    std::function<void()> fermeture_demandee;
    // May the page at `origine` use a device or feature? Answered at once, never left pending.
    std::function<bool(const std::string& origine, const std::string& fonction)> permission;
    // The page's content process ended abnormally (crashed, killed); `raison` says how.
    std::function<void(const std::string& raison)> contenu_arrete;
    // A top-level load began (a navigation or a reload): the document shown so far is gone.
    std::function<void(const std::string& adresse)> chargement_commence;
    // A top-level load ended: loaded, or failed for a network reason (connection refused, name
    // not resolved, time-out, TLS). Other failures (a refused navigation) are not reported.
    std::function<void(const std::string& adresse)> chargement_reussi;
    std::function<void(const std::string& adresse)> chargement_impossible;
};

using ResultatFenetre = std::expected<void, std::string>;

class FenetreWeb {
public:
    virtual ~FenetreWeb() = default;

    [[nodiscard]] virtual ResultatFenetre creer(const DescriptionFenetre& description,
                                                GestionnairesFenetre gestionnaires) = 0;
    // False before creation (or after a failed one): callers then do nothing.
    [[nodiscard]] virtual bool existe() const = 0;

    virtual ResultatFenetre montrer() = 0;
    virtual ResultatFenetre cacher() = 0;
    virtual ResultatFenetre minimiser() = 0;
    virtual ResultatFenetre restaurer() = 0;
    virtual ResultatFenetre focaliser() = 0;
    [[nodiscard]] virtual std::expected<bool, std::string> est_visible() const = 0;
    [[nodiscard]] virtual std::expected<bool, std::string> est_minimisee() const = 0;
    [[nodiscard]] virtual std::expected<bool, std::string> a_le_focus() const = 0;
    // Critical attention request: stays until the window comes to the foreground or is cancelled.
    virtual ResultatFenetre demander_attention() = 0;
    virtual ResultatFenetre annuler_attention() = 0;
    virtual ResultatFenetre definir_titre(const std::string& titre) = 0;
    // Loads an address as a navigation of the page (the navigation handler sees it too).
    virtual ResultatFenetre naviguer(const std::string& adresse) = 0;
    // Loads the current page again.
    virtual ResultatFenetre recharger() = 0;
    // The address of the page shown now.
    [[nodiscard]] virtual std::expected<std::string, std::string> adresse_courante() const = 0;
    // Hands a script to the top-level document; `fin` later tells whether it ran without error.
    virtual void evaluer_script(const std::string& script,
                                std::function<void(ResultatFenetre)> fin) = 0;
};

} // namespace coque
