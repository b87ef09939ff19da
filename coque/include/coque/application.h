// The application: the shared state and every behaviour of the shell, reached by the desktop
// layer's handlers and by background tasks. It speaks to the desktop only through the facilities.
// Unless a comment says otherwise, calls are made on the UI thread; none of them waits on the
// network or for another thread.
#pragma once

#include "coque/client_http.h"
#include "coque/confirmation.h"
#include "coque/dossiers.h"
#include "coque/etat_coque.h"
#include "coque/executeur.h"
#include "coque/fenetre_web.h"
#include "coque/horloge.h"
#include "coque/installateur.h"
#include "coque/journal.h"
#include "coque/notifications.h"
#include "coque/pont.h"
#include "coque/systeme.h"
#include "coque/zone_notification.h"
#include "logique/marque.h"
#include "logique/navigation.h"
#include "logique/pont/arguments_pont.h"
#include "logique/pont/signal.h"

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
    Installateur& installateur;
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

    // Start-up: the one-time set-up step, given the command line (program path first).
    [[nodiscard]] std::expected<void, std::string>
    preparer(bool minimise, const std::vector<std::string>& arguments);
    // A later launch handed its command line over.
    void seconde_instance(const std::vector<std::string>& arguments);

    // Main window.
    void montrer_fenetre();
    [[nodiscard]] std::string nom_affiche() const;

    // Navigation policy and the bridge grant.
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

    // Closing to the notification area, or to the task bar when no panel shows the icon.
    void fermeture_demandee();
    void affichage_zone(bool affichee);
    // A crashed or killed page would leave the phone deaf: the page is loaded again, after a
    // wait that grows while it keeps crashing (logique/reprise_page.h).
    void contenu_web_arrete(const std::string& raison);

    // From any thread.
    // The portal out of reach: a local page says so while the softphone is tried again, 2 s
    // after the first failure and twice as long after each next one (at most 60 s), at once on
    // the retry button (reessayer_portail) or when the system reports the network back.
    void chargement_impossible(const std::string& adresse);
    void chargement_reussi(const std::string& adresse);
    void reessayer_portail();
    void reseau_retrouve();

    void journaliser(std::string_view texte) const noexcept { journal_.journaliser(texte); }

    // Bridge commands, each call checked against its caller's origin first.
    void traiter_appel(AppelPont appel);

    // Signals, notifications, call links, language.
    void signaler_softphone(logique::Signal signal);
    void afficher_notification_appel(const std::string& titre, const std::string& corps,
                                     const std::string& repondre, const std::string& refuser);
    void masquer_notification_appel();
    [[nodiscard]] std::expected<void, std::string> afficher_notification(const std::string& titre,
                                                                         const std::string& corps);
    void activation_notification_appel(IdNotification id, const std::string& argument);
    void recevoir_lien_appel(const std::string& numero);
    void lien_recu(const std::vector<std::string>& liens);
    void appliquer_langue_compte(std::string_view langue);

    // Notification area. rafraichir_icone() from any thread.
    void rafraichir_icone();
    [[nodiscard]] ApparenceIcone apparence_icone() const;
    void menu_choisi(const std::string& id);
    // What the tray menu's portal and Quit entries do; the desktop entry's actions too.
    void ouvrir_portail();
    void quitter();

    // Portal set-up and the operator's brand. Each starts the work and returns; `fin` is called
    // later, from any thread, and not at all when the program is leaving.
    using FinSonde = std::function<void(std::expected<logique::Marque, EchecSonde>)>;
    void sonder_instance(const logique::Url& instance, FinSonde fin);
    void rafraichir_marque();
    void configurer_instance(const std::string& adresse, std::function<void(ReponsePont)> fin);

    // Launch at sign-in.
    [[nodiscard]] std::expected<bool, std::string> demarrage_actif() const;
    [[nodiscard]] std::expected<bool, std::string> changer_demarrage(bool actif);

    // Self-update: the periodic checks, and one pass; `fin` gets the error text of a failed
    // pass, or nothing, from any thread. A pass that installs ends the program instead (the
    // installer's watcher starts the new version); a pass ended by the program leaving calls
    // nothing.
    using FinMiseAJour = std::function<void(std::optional<std::string>)>;
    void demarrer_mises_a_jour();
    void chercher_mise_a_jour(FinMiseAJour fin);

    // The session bus dropped the program (tray, notifications and single-instance name with
    // it): restart, once no call is in progress.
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
    void installer_apres_appel(std::string nouvelle_version, std::vector<std::uint8_t> paquet,
                               std::string signature, FinMiseAJour fin);
    // Runs `action` at once, or after the call in progress (looking again every 30 seconds).
    void hors_appel(std::function<void()> action);

    Facilites f_;
    Journal journal_;
    EtatCoque etat_;
};

} // namespace coque
