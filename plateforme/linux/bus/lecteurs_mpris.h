// The desktop's media players through MPRIS: every bus name org.mpris.MediaPlayer2.* is a
// player; its PlaybackStatus tells whether it plays. Only asynchronous calls: a hung player
// never holds the UI thread.
#pragma once

#include "coque/facilites/lecteurs_media.h"

#include <QDBusConnection>
#include <QObject>

namespace plateforme {

// A QObject only as the context of its pending calls, which go with it.
class LecteursMpris final : public QObject, public coque::LecteursMedia {
public:
    // On the UI thread; answers arrive there.
    LecteursMpris();

    void lister(std::function<void(std::vector<coque::Lecteur>)> fin) override;
    void mettre_en_pause(const std::string& nom) override;
    void reprendre(const std::string& nom) override;

private:
    void commander(const std::string& nom, const QString& methode);

    QDBusConnection connexion_;
};

} // namespace plateforme
