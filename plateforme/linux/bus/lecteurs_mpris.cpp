/*
 * Finds the media players on the session bus, reads their playback state and sends them pause and
 * play. lister() chains two asynchronous steps: it asks for the bus names, then sends one
 * PlaybackStatus request to each player found. The callbacks of those requests share a Releve,
 * which hands the complete list to `fin` on the last answer. The bus name stored in each entry is
 * what the pause and play methods take as their destination.
 */
#include "lecteurs_mpris.h"

#include "appel_dbus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <memory>

namespace plateforme {
namespace {

const QString prefixe_lecteur = QStringLiteral("org.mpris.MediaPlayer2.");
const QString chemin_lecteur = QStringLiteral("/org/mpris/MediaPlayer2");
const QString interface_lecteur = QStringLiteral("org.mpris.MediaPlayer2.Player");
// Players answer at once; one that does not within this time is left as it is.
constexpr int delai_lecteur_ms = 1000;

// The match is exact and case-sensitive: "playing" or an empty string, which a value of another
// type may convert to, gives inconnu.
coque::EtatLecture etat_de(const QString& statut) {
    if (statut == QLatin1String("Playing")) {
        return coque::EtatLecture::lecture;
    }
    if (statut == QLatin1String("Paused")) {
        return coque::EtatLecture::pause;
    }
    if (statut == QLatin1String("Stopped")) {
        return coque::EtatLecture::arret;
    }
    return coque::EtatLecture::inconnu;
}

// The players' answers, gathered until the last one.
struct Releve {
    std::function<void(std::vector<coque::Lecteur>)> fin;
    std::vector<coque::Lecteur> lecteurs;
    std::size_t attendus = 0;
    // Entries are in order of arrival, not of the bus's list. With `attendus` at 3, the third call
    // makes the size 3 and runs `fin`; the list is then moved away, so each request must report
    // once only.
    void noter(coque::Lecteur lecteur) {
        lecteurs.push_back(std::move(lecteur));
        if (lecteurs.size() == attendus) {
            fin(std::move(lecteurs));
        }
    }
};

} // namespace

LecteursMpris::LecteursMpris() : connexion_(QDBusConnection::sessionBus()) {}

void LecteursMpris::lister(std::function<void(std::vector<coque::Lecteur>)> fin) {
    const auto noms = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    // The lambda is mutable because `fin` is moved on into the Releve; a const capture could not
    // be moved from.
    appeler_sans_attendre(
        connexion_, noms, delai_lecteur_ms, this,
        [this, fin = std::move(fin)](const QDBusMessage& liste) mutable {
            const QDBusPendingReply<QStringList> reponse = liste;
            QStringList lecteurs;
            if (!reponse.isError()) {
                for (const auto& nom : reponse.value()) {
                    // The prefix ends with a dot, so a bare "org.mpris.MediaPlayer2" is not taken
                    // as a player.
                    if (nom.startsWith(prefixe_lecteur)) {
                        lecteurs.push_back(nom);
                    }
                }
            }
            // Also reached when ListNames failed. Without players no answer would ever reach
            // noter(), so `fin` has to be called here.
            if (lecteurs.isEmpty()) {
                fin({});
                return;
            }
            auto releve = std::make_shared<Releve>();
            releve->fin = std::move(fin);
            // Set before the first request goes out, since noter() compares against it.
            releve->attendus = static_cast<std::size_t>(lecteurs.size());
            for (const auto& nom : lecteurs) {
                auto lecture = QDBusMessage::createMethodCall(
                    nom, chemin_lecteur, QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("Get"));
                lecture << interface_lecteur << QStringLiteral("PlaybackStatus");
                // Each callback holds a share of `releve`, which keeps it alive after this
                // function returns, until the last callback is gone.
                appeler_sans_attendre(connexion_, lecture, delai_lecteur_ms, this,
                                      [releve, nom](const QDBusMessage& statut) {
                                          const QDBusPendingReply<QDBusVariant> valeur = statut;
                                          // A player that answers with an error is still noted:
                                          // skipping it would leave the size below `attendus`, and
                                          // `fin` would never run.
                                          releve->noter(
                                              {nom.toStdString(),
                                               valeur.isError()
                                                   ? coque::EtatLecture::inconnu
                                                   : etat_de(valeur.value().variant().toString())});
                                      });
            }
        });
}

void LecteursMpris::mettre_en_pause(const std::string& nom) {
    commander(nom, QStringLiteral("Pause"));
}

void LecteursMpris::reprendre(const std::string& nom) {
    commander(nom, QStringLiteral("Play"));
}

void LecteursMpris::commander(const std::string& nom, const QString& methode) {
    // Sent without waiting for the answer: a player gone meanwhile only makes an error reply.
    (void)connexion_.send(QDBusMessage::createMethodCall(
        QString::fromStdString(nom), chemin_lecteur, interface_lecteur, methode));
}

} // namespace plateforme
