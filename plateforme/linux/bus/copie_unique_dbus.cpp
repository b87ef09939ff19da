/*
 * Decides at launch whether this process becomes the running copy or hands its command line to the
 * one that already is. prendre() exports the object, then asks for the bus name; if another
 * process holds it, that process is checked and called. In the running copy the call goes through
 * the adaptor to verifier(), which checks the caller, then to recevoir() and distribuer(), which
 * passes it to the installed handler. The exported object, porteur_, is also the context of the
 * pending work, and the mutex covers only the handler and the waiting launches.
 */
#include "copie_unique_dbus.h"

#include "appel_dbus.h"
#include "fenetre/jeton_activation.h"
#include "pair_bus.h"
#include "systeme/executable_processus.h"
#include "systeme/fil_principal.h"
#include "telephone/configuration.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <unistd.h>

namespace plateforme {
namespace {

const QString interface_copie = QStringLiteral("fr.telephone.bureau.InstanceUnique");
// The running copy answers from its event loop; it may be busy starting its web engine.
constexpr int delai_transmission_ms = 10000;

QStringList liste_qt(const std::vector<std::string>& textes) {
    QStringList liste;
    liste.reserve(static_cast<qsizetype>(textes.size()));
    for (const auto& texte : textes) {
        liste.push_back(QString::fromStdString(texte));
    }
    return liste;
}

} // namespace

AdaptateurCopie::AdaptateurCopie(QObject* porteur, CopieUniqueDbus& copie)
    : QDBusAbstractAdaptor(porteur), copie_(copie) {}

void AdaptateurCopie::SecondeInstance(const QStringList& arguments, const QString& repertoire,
                                      const QString& jeton_activation, const QDBusMessage& appel) {
    std::vector<std::string> textes;
    textes.reserve(static_cast<std::size_t>(arguments.size()));
    for (const auto& argument : arguments) {
        textes.push_back(argument.toStdString());
    }
    // Answered once the caller is known.
    appel.setDelayedReply(true);
    // The message goes along with the launch, since verifier() needs it both to name the sender
    // and to build the delayed reply.
    copie_.verifier(appel, {std::move(textes), repertoire.toStdString(), jeton_activation});
}

CopieUniqueDbus::CopieUniqueDbus(QString jeton_activation,
                                 std::function<void(const std::string&)> journaliser)
    : connexion_(QDBusConnection::sessionBus()), jeton_activation_(std::move(jeton_activation)),
      journaliser_(std::move(journaliser)),
      programme_(executable_du_processus(::getpid()).value_or(std::filesystem::path())) {}

CopieUniqueDbus::~CopieUniqueDbus() {
    liberer();
}

QString CopieUniqueDbus::nom_service() {
    return QString::fromUtf8(configuration::nom_bus.data(),
                             static_cast<qsizetype>(configuration::nom_bus.size()));
}

QString CopieUniqueDbus::chemin_objet() {
    // Path elements take letters, digits and "_" only.
    auto chemin = QLatin1Char('/') + nom_service();
    // For example, a name "org.exemple.mon-app" gives the path "/org/exemple/mon_app".
    chemin.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('_'));
    return chemin;
}

std::expected<bool, coque::ErreurCopie>
CopieUniqueDbus::prendre(const std::vector<std::string>& arguments, const std::string& repertoire) {
    using Genre = coque::ErreurCopie::Genre;
    // For failures after the object is exported: it is withdrawn, so that a process without the
    // name does not go on serving the interface. The returns before that point have nothing to
    // withdraw.
    const auto echec = [this](Genre genre, std::string detail) {
        retirer_objet();
        return std::unexpected(coque::ErreurCopie{genre, std::move(detail)});
    };
    if (!connexion_.isConnected()) {
        return std::unexpected(coque::ErreurCopie{
            Genre::sans_bus,
            "bus de session indisponible : " + connexion_.lastError().message().toStdString()});
    }
    // Calling again once the name is held changes nothing.
    if (nom_pris_) {
        return true;
    }
    // The object is in place before the name is ours, so that a launch arriving right after
    // finds it.
    if (!porteur_) {
        porteur_ = std::make_unique<QObject>();
        // Owned by porteur_ as its Qt child, which is also how ExportAdaptors finds it; resetting
        // porteur_ deletes both.
        new AdaptateurCopie(porteur_.get(), *this);
        if (!connexion_.registerObject(chemin_objet(), porteur_.get(),
                                       QDBusConnection::ExportAdaptors)) {
            porteur_.reset();
            return std::unexpected(
                coque::ErreurCopie{Genre::injoignable, "objet " + chemin_objet().toStdString() +
                                                           " non exporté sur le bus"});
        }
    }
    // Two tries: the running copy may end between our request and our call.
    std::string raison = "copie en cours injoignable";
    for (int essai = 0; essai < 2; ++essai) {
        // Without queueing, the bus answers at once whether the name is ours, instead of keeping
        // this process in line for it. Refusing replacement keeps a later process from taking the
        // name over.
        const auto demande = connexion_.interface()->registerService(
            nom_service(), QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement);
        if (!demande.isValid()) {
            return echec(Genre::injoignable,
                         "nom " + nom_service().toStdString() +
                             " non obtenu : " + demande.error().message().toStdString());
        }
        if (demande.value() == QDBusConnectionInterface::ServiceRegistered) {
            nom_pris_ = true;
            return true;
        }
        // The call goes to the owner's unique name, the one whose identity was checked: never to
        // whoever holds the name by the time it arrives.
        const auto proprietaire = connexion_.interface()->serviceOwner(nom_service());
        // No valid owner means the name was probably freed since the request; the test at the end
        // of the loop then decides whether to try again.
        if (proprietaire.isValid()) {
            const auto pair = pair_du_bus(connexion_, proprietaire.value());
            if (pair) {
                // Checked before the message is built, so that the command line does not reach a
                // process that is refused. A refusal ends the attempt without a second try.
                if (auto refus = refus_du_pair(*pair, programme_)) {
                    return echec(Genre::autre_programme, *refus);
                }
                auto transmission = QDBusMessage::createMethodCall(
                    proprietaire.value(), chemin_objet(), interface_copie,
                    QStringLiteral("SecondeInstance"));
                transmission << liste_qt(arguments) << QString::fromStdString(repertoire)
                             << jeton_activation_;
                // Blocks this launch until the running copy has checked it and replied, for at
                // most ten seconds.
                const auto reponse =
                    connexion_.call(transmission, QDBus::Block, delai_transmission_ms);
                if (reponse.type() == QDBusMessage::ReplyMessage) {
                    // The launch is handed over: false tells the caller that another copy has it,
                    // and nothing of this process stays on the bus.
                    retirer_objet();
                    return false;
                }
                raison = "copie en cours injoignable : " + reponse.errorMessage().toStdString();
            } else {
                raison = "copie en cours injoignable : " + pair.error();
            }
        }
        // A name still held means that its owner exists but could not be used, so asking again
        // would not help. A free name means that the copy ended, and the second try can take its
        // place.
        if (connexion_.interface()->isServiceRegistered(nom_service())) {
            return echec(Genre::injoignable, raison);
        }
    }
    return echec(Genre::injoignable, raison);
}

void CopieUniqueDbus::verifier(const QDBusMessage& appel, Lancement lancement) {
    // The question goes to the bus itself, which knows the process behind each connection, so the
    // answer does not depend on what the caller says of itself.
    auto demande = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionCredentials"));
    // The sender's unique name, which the bus stamps on the message.
    demande << appel.service();
    // Asked without waiting: the UI thread goes on meanwhile. The watcher goes with the object.
    appeler_sans_attendre(
        connexion_, demande, -1, porteur_.get(),
        [this, appel, lancement = std::move(lancement)](const QDBusMessage& reponse) mutable {
            const QDBusPendingReply<QVariantMap> identite = reponse;
            // Three things end in a refusal: the bus returns an error, the identity cannot be read
            // from its answer, or the peer does not match programme_. The launch is accepted only
            // when `refus` stays empty.
            auto refus = identite.isError()
                             ? std::optional(identite.error().message().toStdString())
                             : std::optional<std::string>();
            if (!refus) {
                const auto pair = pair_depuis_identite(identite.value());
                refus = pair ? refus_du_pair(*pair, programme_) : pair.error();
            }
            if (refus) {
                // The caller gets a fixed text; the precise reason goes only to the log.
                connexion_.send(appel.createErrorReply(
                    QDBusError::AccessDenied,
                    QStringLiteral("only this program, run by this user, hands a launch over")));
                if (journaliser_) {
                    journaliser_("lancement transmis refusé : " + *refus);
                }
                return;
            }
            // Releases the launching process, which is blocked in prendre() on this reply.
            connexion_.send(appel.createReply());
            recevoir(std::move(lancement));
        });
}

void CopieUniqueDbus::sur_seconde_copie(
    std::function<void(std::vector<std::string>, std::string)> f) {
    {
        const std::scoped_lock verrou(verrou_);
        gestionnaire_ = std::move(f);
    }
    // Launches may have arrived before the handler, so a delivery is queued now. Without the
    // exported object there is no context to queue it on.
    if (porteur_) {
        sur_fil_principal([this] { distribuer(); }, porteur_.get());
    }
}

void CopieUniqueDbus::recevoir(Lancement lancement) {
    {
        const std::scoped_lock verrou(verrou_);
        en_attente_.push_back(std::move(lancement));
    }
    // Queued: the launching process gets its answer, and ends, before the window work starts.
    sur_fil_principal([this] { distribuer(); }, porteur_.get());
}

void CopieUniqueDbus::distribuer() {
    std::function<void(std::vector<std::string>, std::string)> gestionnaire;
    std::vector<Lancement> lancements;
    {
        const std::scoped_lock verrou(verrou_);
        if (!gestionnaire_) {
            return; // kept until a handler is installed
        }
        // The handler is copied and the list emptied under the lock, then used outside it, so that
        // a handler may call sur_seconde_copie() without deadlock. The swap also delivers each
        // launch once: if two launches queued two deliveries, the first may take both and the
        // second finds an empty list.
        gestionnaire = gestionnaire_;
        lancements.swap(en_attente_);
    }
    for (auto& lancement : lancements) {
        avec_jeton_activation(lancement.jeton_activation, [&] {
            gestionnaire(std::move(lancement.arguments), std::move(lancement.repertoire));
        });
    }
}

void CopieUniqueDbus::liberer() {
    // The name goes before the object, the reverse of prendre(), so that the name is not left
    // pointing at a missing object. A second call, such as the destructor's after an explicit one,
    // does nothing.
    if (nom_pris_) {
        connexion_.unregisterService(nom_service());
        nom_pris_ = false;
    }
    retirer_objet();
}

void CopieUniqueDbus::retirer_objet() {
    if (porteur_) {
        connexion_.unregisterObject(chemin_objet());
        // Also destroys the adaptor and drops the identity checks still pending, whose callbacks
        // use `this`.
        porteur_.reset();
    }
}

} // namespace plateforme
