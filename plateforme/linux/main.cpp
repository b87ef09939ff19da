// The program's entry: the facilities in their order, the set-up step, then the event loop.
#include "bus/badge_unity.h"
#include "bus/copie_unique_dbus.h"
#include "bus/lecteurs_mpris.h"
#include "bus/notifications_dbus.h"
#include "bus/surveillance_bus.h"
#include "bus/veille_bureau.h"
#include "coque/application.h"
#include "coque/journal.h"
#include "coque/ligne_commande.h"
#include "fenetre/confirmation_qt.h"
#include "fenetre/fenetre_qt.h"
#include "fenetre/icone_application.h"
#include "fenetre/jeton_activation.h"
#include "fenetre/moteur_web.h"
#include "fenetre/pages_locales.h"
#include "fenetre/pont_ipc.h"
#include "logique/pont/origines_coque.h"
#include "mise_a_jour/genre_installation.h"
#include "mise_a_jour/installateur_programme.h"
#include "systeme/client_http_qt.h"
#include "systeme/conversions.h"
#include "systeme/demarrage_xdg.h"
#include "systeme/dossiers_xdg.h"
#include "systeme/horloge_systeme.h"
#include "systeme/surveillance_reseau.h"
#include "systeme/systeme_qt.h"
#include "telephone/configuration.h"
#include "zone/zone_sni.h"

#include <QApplication>
#include <QDir>
#include <QThreadPool>
#include <QWebEngineProfile>
#include <iostream>
#include <optional>

int main(int argc, char* argv[]) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const bool minimise = coque::demande_minimise(arguments);
    // Read before Qt's X11 plugin takes the variable out of the environment.
    const QString jeton_lancement = plateforme::jeton_de_lancement();

    plateforme::preparer_moteur();
    QApplication application(argc, argv);
    QApplication::setApplicationName(plateforme::en_qstring(configuration::identifiant));
    QApplication::setApplicationVersion(plateforme::en_qstring(configuration::version));
    QApplication::setDesktopFileName(plateforme::en_qstring(configuration::identifiant));
    QApplication::setQuitOnLastWindowClosed(false);

    // A second launch hands its command line over and ends before anything else runs. When the
    // running copy holds the name but does not answer (stopped, or busy past the time-out), this
    // launch ends too: a second copy would show a second window and take the same call links. So
    // it does when the name is held by another program or another user's: that owner is never
    // handed the command line. Only without a session bus, where no copy can be found at all,
    // does the program go on.
    plateforme::DossiersXdg dossiers;
    plateforme::HorlogeSysteme horloge;
    const coque::Journal journal(dossiers, horloge);
    plateforme::CopieUniqueDbus copie(
        jeton_lancement, [&journal](const std::string& ligne) { journal.journaliser(ligne); });
    if (const auto premiere = copie.prendre(arguments, QDir::currentPath().toStdString());
        premiere && !*premiere) {
        return 0;
    } else if (!premiere && premiere.error().genre == coque::ErreurCopie::Genre::autre_programme) {
        const auto nom = plateforme::CopieUniqueDbus::nom_service().toStdString();
        journal.journaliser("lancement refusé : le nom " + nom +
                            " sur le bus de session est tenu par " + premiere.error().detail);
        std::cerr << "telephone-bureau: the name " << nom
                  << " on the session bus is held by a process that is not this program run by "
                     "this user ("
                  << premiere.error().detail
                  << "); this launch ends without handing its command line over" << std::endl;
        return 1;
    } else if (!premiere && premiere.error().genre != coque::ErreurCopie::Genre::sans_bus) {
        std::cerr << "telephone-bureau: another copy is running but did not answer ("
                  << premiere.error().detail << "); this launch ends without starting a second copy"
                  << std::endl;
        return 1;
    }
    // Asked to quit with no copy running: there is nothing to quit.
    if (coque::demande(arguments, coque::options::quitter)) {
        return 0;
    }
    // Nor, with no copy running, any call to answer or refuse.
    for (const auto option : {coque::options::repondre, coque::options::refuser}) {
        if (coque::demande(arguments, option)) {
            journal.journaliser("commande : " + std::string(option.substr(2)) +
                                " : aucun appel ne sonne");
            return 0;
        }
    }

    plateforme::NotificationsDbus notifications;
    plateforme::OuvreurBureau ouvreur;
    plateforme::DemarrageXdg demarrage(
        plateforme::chemin_durable(QCoreApplication::applicationFilePath().toStdString()));

    plateforme::ExecuteurQt executeur;
    plateforme::ProcessusQt processus(copie, arguments);
    const plateforme::LanguesQt langues;
    plateforme::ClientHttpQt http;
    plateforme::InstallateurProgramme installateur(
        QCoreApplication::applicationFilePath().toStdString(), configuration::nom_paquet,
        coque::arguments_de_relance(arguments));

    QWebEngineProfile* profil = plateforme::creer_profil(&application);
    auto* pages = new plateforme::PagesLocales(&application);
    profil->installUrlSchemeHandler(
        QByteArray::fromStdString(std::string(logique::origines_coque::schema_pages)), pages);
    auto* pont = new plateforme::PontIpc(&application);
    profil->installUrlSchemeHandler(
        QByteArray::fromStdString(std::string(logique::origines_coque::schema_ipc)), pont);

    plateforme::FenetreQt fenetre(profil, plateforme::icone_application());
    plateforme::ConfirmationQt confirmation(fenetre);
    plateforme::ZoneSni zone;
    plateforme::VeilleBureau veille;
    plateforme::LecteursMpris lecteurs;
    plateforme::BadgeUnity badge;

    coque::Application coque_application({
        .dossiers = dossiers,
        .horloge = horloge,
        .fenetre = fenetre,
        .pont = *pont,
        .notifications = notifications,
        .zone = zone,
        .ouvreur = ouvreur,
        .demarrage = demarrage,
        .http = http,
        .executeur = executeur,
        .processus = processus,
        .langues = langues,
        .installateur = installateur,
        .veille = veille,
        .lecteurs = lecteurs,
        .badge = badge,
        .confirmation = confirmation,
        .icones_application = plateforme::images_icone_application(),
    });
    copie.sur_seconde_copie([&](const std::vector<std::string>& transmis, const std::string&) {
        coque_application.seconde_copie(transmis);
    });
    // Loaded at the portal's first failure only: the network information plugins (and GLib's
    // GIO with them) cost start-up time and memory that a reachable portal never needs.
    std::optional<plateforme::SurveillanceReseau> reseau;
    coque_application.au_premier_echec(
        [&] { reseau.emplace([&] { coque_application.reseau_retrouve(); }); });
    const plateforme::SurveillanceBus bus([&] { coque_application.bus_session_perdu(); });

    int code = 1;
    if (auto pret = coque_application.preparer(minimise, arguments); !pret) {
        std::cerr << "démarrage de l'application de bureau : " << pret.error() << std::endl;
    } else {
        code = QApplication::exec();
    }
    // Requests still in progress end as interrupted, which nobody reports; then the workers'
    // tasks (files only: none waits on the network or the UI thread) finish before the objects
    // they use go away. What they hand to the UI thread now is dropped.
    http.arreter();
    QThreadPool::globalInstance()->waitForDone();
    return code;
}
