// The program's entry: the facilities in their order, the set-up step, then the event loop.
#include "bus/instance_unique_dbus.h"
#include "bus/notifications_dbus.h"
#include "bus/surveillance_bus.h"
#include "coque/application.h"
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
    // launch ends too: a second copy would show a second window and take the same call links.
    // Only without a session bus, where no copy can be found at all, does the program go on.
    plateforme::InstanceUniqueDbus instance(jeton_lancement);
    if (const auto premiere = instance.prendre(arguments, QDir::currentPath().toStdString());
        premiere && !*premiere) {
        return 0;
    } else if (!premiere && instance.bus_joint()) {
        std::cerr << "telephone-bureau: another copy is running but did not answer ("
                  << premiere.error() << "); this launch ends without starting a second copy"
                  << std::endl;
        return 1;
    }
    // Asked to quit with no copy running: there is nothing to quit.
    if (coque::demande(arguments, coque::options::quitter)) {
        return 0;
    }

    plateforme::NotificationsDbus notifications;
    plateforme::OuvreurBureau ouvreur;
    plateforme::DemarrageXdg demarrage(
        plateforme::chemin_durable(QCoreApplication::applicationFilePath().toStdString()));

    plateforme::DossiersXdg dossiers;
    plateforme::HorlogeSysteme horloge;
    plateforme::ExecuteurQt executeur;
    plateforme::ProcessusQt processus(instance, arguments);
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
        .installateur = installateur,
        .confirmation = confirmation,
        .icones_application = plateforme::images_icone_application(),
    });
    instance.sur_seconde_instance(
        [&](const std::vector<std::string>& transmis, const std::string&) {
            coque_application.seconde_instance(transmis);
        });
    const plateforme::SurveillanceReseau reseau([&] { coque_application.reseau_retrouve(); });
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
