// The application: the shared state and every behaviour of the shell, reached by the desktop
// layer's handlers and by background tasks. It speaks to the desktop only through the facilities.
// Unless a comment says otherwise, calls are made on the UI thread; none of them waits on the
// network or for another thread.
#pragma once

#include "coque/etat_coque.h"
#include "coque/facilites/badge_lanceur.h"
#include "coque/facilites/client_http.h"
#include "coque/facilites/confirmation.h"
#include "coque/facilites/demarrage_session.h"
#include "coque/facilites/dossiers.h"
#include "coque/facilites/executeur.h"
#include "coque/facilites/fenetre_web.h"
#include "coque/facilites/horloge.h"
#include "coque/facilites/installateur.h"
#include "coque/facilites/langues.h"
#include "coque/facilites/lecteurs_media.h"
#include "coque/facilites/notifications.h"
#include "coque/facilites/ouvreur.h"
#include "coque/facilites/pont.h"
#include "coque/facilites/processus.h"
#include "coque/facilites/veille.h"
#include "coque/facilites/zone_notification.h"
#include "coque/journal.h"
#include "logique/marque.h"
#include "logique/mise_a_jour/manifeste.h"
#include "logique/navigation.h"
#include "logique/pont/arguments_pont.h"
#include "logique/pont/signal.h"

#include <atomic>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace coque {

struct Facilites {
    const Dossiers& dossiers;
    const Horloge& horloge;
    FenetreWeb& fenetre;
    Pont& pont;
    Notifications& notifications;
    ZoneNotification& zone;
    Ouvreur& ouvreur;
    DemarrageSession& demarrage;
    ClientHttp& http;
    Executeur& executeur;
    Processus& processus;
    const Langues& langues;
    Installateur& installateur;
    Veille& veille;
    LecteursMedia& lecteurs;
    BadgeLanceur& badge;
    Confirmation& confirmation;
    // The application's own icon at the sizes of logique::cotes_zone, base of the tray images
    // when no operator icon is known.
    std::vector<ImageIcone> icones_application;
};

enum class ResultatOctroi { accorde, autre_origine };
// `interrompue`: the program is leaving; nothing reports it.
enum class ErreurSonde { injoignable, pas_une_instance, interrompue };
struct EchecSonde {
    ErreurSonde genre;
    std::string raison; // for the log: the network's reason, the status, what was wrong
};

class Application {
public:
    explicit Application(Facilites facilites);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Start-up (lancement.cpp): the one-time set-up step, given the command line (program path
    // first).
    [[nodiscard]] std::expected<void, std::string>
    preparer(bool minimise, const std::vector<std::string>& arguments);
    // A later launch handed its command line over.
    void seconde_copie(const std::vector<std::string>& arguments);
    // Given before the event loop runs: run once, on the UI thread, when the portal first fails
    // to load.
    // Only the offline page's retries need the system's network watch, so it starts there.
    void au_premier_echec(std::function<void()> demarrer);

    // Main window (fenetre.cpp).
    void montrer_fenetre();
    [[nodiscard]] std::string nom_affiche() const;

    // Navigation policy and the bridge grant (navigation.cpp).
    // A call link dials for a click of the user on the instance's page only: at once in a
    // document of the instance's origin, after a question for a frame of another; an address
    // leaves for the desktop for a click only, one every two seconds at most.
    [[nodiscard]] bool sur_navigation(const DemandeNavigation& demande);
    void sur_nouvelle_fenetre(const std::string& adresse);
    void clic_signale(const ClicSignale& clic);
    [[nodiscard]] bool permission_autorisee(const std::string& origine,
                                            const std::string& fonction) const;
    [[nodiscard]] std::expected<ResultatOctroi, std::string>
    accorder_pont(const logique::Url& instance);

    // Closing to the notification area, or to the task bar when no panel shows the icon
    // (fermeture.cpp).
    void fermeture_demandee();
    void affichage_zone(bool affichee);
    // A crashed or killed page would leave the phone deaf: the page is loaded again, after a
    // wait that grows while it keeps crashing (logique/reprise_page.h).
    void contenu_web_arrete(const std::string& raison);
    // A top-level load of the window began: the page that reported a call is gone.
    void chargement_commence(const std::string& adresse);

    // From any thread.
    // The first page's load ended, loaded or not: the brand refresh starts (lancement.cpp), so
    // that its TLS set-up and request do not compete with that load.
    void premier_chargement_fini();
    // The portal out of reach (hors_ligne.cpp): a local page says so while the softphone is tried
    // again, on the timings of logique/hors_ligne.h, at once on the retry button
    // (reessayer_portail) or when the system reports the network back.
    void chargement_impossible(const std::string& adresse);
    void chargement_reussi(const std::string& adresse);
    void reessayer_portail();
    void reseau_retrouve();

    void journaliser(std::string_view texte) const noexcept { journal_.journaliser(texte); }
    // For events that outside input can repeat at will: merged by kind (coque/journal.h).
    void journaliser_exterieur(std::string_view genre, std::string_view texte) const noexcept {
        journal_.journaliser_exterieur(genre, texte);
    }

    // Bridge commands, each call checked against its caller's origin first (commandes.cpp).
    void traiter_appel(AppelPont appel);

    // Signals (signal.cpp), call notifications (notifications_appel.cpp), call links
    // (liens_appel.cpp), the account's language (langue.cpp).
    void signaler_softphone(logique::Signal signal);
    void afficher_notification_appel(const std::string& titre, const std::string& corps,
                                     const std::string& repondre, const std::string& refuser);
    // A call the page reports: shown at once within the pace of logique::cadence_appels, else
    // shown when the wait is over, the latest call of a flood only.
    void annoncer_appel(NotificationAppel appel);
    // Also drops a call notification still waiting its turn.
    void masquer_notification_appel();
    [[nodiscard]] std::expected<void, std::string> afficher_notification(const std::string& titre,
                                                                         const std::string& corps);
    void activation_notification_appel(IdNotification id, const std::string& argument);
    // --repondre and --refuser handed over by a later launch: what the notification's buttons
    // do, on the call that rings; only a log line when none does.
    void action_commande(logique::ActionAppel action);
    void recevoir_lien_appel(const std::string& numero);
    void lien_recu(const std::vector<std::string>& liens);
    void appliquer_langue_compte(std::string_view langue);

    // Notification area and dock (icone.cpp). rafraichir_icone() from any thread.
    void rafraichir_icone();
    // What the page's reports redraw: at the pace of logique::cadence_icone, the latest state
    // drawn once the wait is over.
    void redessiner_icone();
    [[nodiscard]] ApparenceIcone apparence_icone() const;
    void menu_choisi(const std::string& id);
    // What the tray menu's portal and Quit entries do; the desktop entry's actions too.
    void ouvrir_portail();
    void quitter();

    // Portal set-up (configuration_instance.cpp) and the operator's brand (marque.cpp). Each starts
    // the work and returns; `fin` is called later, from any thread, and not at all when the program
    // is leaving.
    using FinSonde = std::function<void(std::expected<logique::Marque, EchecSonde>)>;
    void sonder_instance(const logique::Url& instance, FinSonde fin);
    void rafraichir_marque();
    void configurer_instance(const std::string& adresse, std::function<void(ReponsePont)> fin);

    // Launch at sign-in (demarrage_session.cpp).
    [[nodiscard]] std::expected<bool, std::string> demarrage_actif() const;
    // `par_la_page`: asked by the softphone page, whose repeated lines are merged in the log.
    [[nodiscard]] std::expected<bool, std::string> changer_demarrage(bool actif,
                                                                     bool par_la_page = false);

    // Self-update (mise_a_jour.cpp): the periodic checks, and one pass; `fin` gets the error text
    // of a failed pass, or nothing, from any thread. A pass that installs ends the program instead
    // (the installer's watcher starts the new version); a pass ended by the program leaving calls
    // nothing.
    using FinMiseAJour = std::function<void(std::optional<std::string>)>;
    void demarrer_mises_a_jour();
    void chercher_mise_a_jour(FinMiseAJour fin);

    // Sleep and wake (veille.cpp). The system woke up: the softphone page is loaded again, so that
    // it registers again on the operator, at once or at the end of the call in progress.
    void reveil_systeme();

    // Restarts (relance.cpp). The session bus dropped the program (tray, notifications and
    // single-copy name with it): restart, once no call is in progress.
    void bus_session_perdu();

    [[nodiscard]] EtatCoque& etat() { return etat_; }
    [[nodiscard]] const EtatCoque& etat() const { return etat_; }

private:
    void executer_commande(logique::Commande commande, const nlohmann::json& arguments,
                           std::function<void(ReponsePont)> repondre);
    [[nodiscard]] std::string nom_affiche_sous_verrou(const logique::Reglages& reglages) const;
    void expliquer_fermeture(bool zone_affichee);
    // The main window shows a page of the instance's origin (not the first-run page, not a
    // sign-in elsewhere).
    [[nodiscard]] bool page_de_l_instance() const;
    [[nodiscard]] logique::PageHaute page_haute() const;
    void agir_sur_decision(const logique::DecisionNavigation& decision, const std::string& adresse);
    void confirmer_lien_appel(const std::string& numero);
    [[nodiscard]] std::vector<logique::ImageRgba> lire_icone_stockee() const;
    // Writes the settings as they are now; from any thread (see sauvegarde_reglages.cpp).
    [[nodiscard]] std::expected<void, std::string> sauver_reglages();
    void enregistrer_instance(logique::Url instance, logique::Marque marque,
                              std::function<void(ReponsePont)> fin);
    void ouvrir_instance(const logique::Url& instance, const logique::Marque& marque,
                         const std::function<void(ReponsePont)>& fin);
    void appliquer_marque(const logique::Url& instance, const logique::Marque& marque);
    void rafraichir_icone_operateur(const logique::Url& instance, const logique::Marque& marque);
    void enregistrer_icone_operateur(const std::optional<std::string>& png);
    void passe_mise_a_jour();
    void recevoir_manifeste(std::expected<ReponseHttp, ErreurHttp> manifeste, FinMiseAJour fin);
    void essayer_softphone(std::uint64_t generation);
    // From a worker: downloads the package announced (its signature already checked) to a
    // private file, verifies it there and keeps it for installer_apres_appel.
    void telecharger(logique::Manifeste nouvelle, std::string nom_fichier, FinMiseAJour fin);
    // From a worker, at start-up: removes what an earlier run left unfinished and installs a
    // package it verified and kept.
    void reprendre_mise_a_jour();
    // `paquet`: the kept, verified file, in a folder of its own that goes once it is installed
    // or refused.
    void installer_apres_appel(std::string nouvelle_version, std::filesystem::path paquet,
                               std::string signature, FinMiseAJour fin);
    // Applies `changement` to the call's state, then takes or releases the desktop's sleep
    // inhibitor as the call now asks, and reloads the page when a wake waited for the call.
    void changer_appel(const std::function<void(EtatVeille&)>& changement);
    void recharger_apres_reveil();
    // The page that reported a call is gone (reloaded, crashed) or the program is leaving.
    void oublier_appel();
    // The ringing call was answered: --repondre and --refuser have nothing left to act on.
    void sonnerie_sans_commandes();
    // Media players (musique_appel.cpp). The page reported a change of en_appel: the media players
    // paused at the answer are resumed at the end.
    void changement_en_appel(bool en_appel);
    void pauser_lecteurs(std::uint64_t generation, const std::vector<Lecteur>& lecteurs);
    void reprendre_lecteurs(std::uint64_t generation, std::vector<std::string> en_pause,
                            const std::vector<Lecteur>& lecteurs);
    // The missed-call count on the launcher's badge, when it changed; on the UI thread.
    void publier_badge();
    // What a notification button or the matching option does to the call that rings.
    void agir_sur_appel(logique::ActionAppel action);
    // Runs `action` at once, or after the call in progress (looking again every 30 seconds).
    void hors_appel(std::function<void()> action);
    // The update checks for this kind of installation, on the UI thread.
    void demarrer_mises_a_jour(const Installation& installation);

    Facilites f_;
    Journal journal_;
    EtatCoque etat_;
    std::function<void()> premier_echec_; // set before preparer, then only read
    std::atomic<bool> echec_vu_{false};
    std::atomic<bool> marque_apres_chargement_{false};
    std::atomic<bool> premier_chargement_vu_{false};
};

} // namespace coque
