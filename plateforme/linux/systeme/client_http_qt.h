// HTTPS through QtNetwork: a fresh access manager per request, redirections followed only from
// https to https and as many as the request allows, no cookies, a total time limit. Requests live
// on a network thread of their own, so that loading the TLS library and the certificate store never
// takes the UI thread's time (the web engine needs it most at start-up) and time limits still run
// after the UI's event loop has ended. A download to a file is written there as it arrives, the
// network read no faster than the file is written (a 1 MiB buffer), so its size never shows in
// memory.
#pragma once

#include "coque/facilites/client_http.h"

#include <QThread>
#include <atomic>

namespace plateforme {

class ClientHttpQt final : public coque::ClientHttp {
public:
    ClientHttpQt();
    ClientHttpQt(const ClientHttpQt&) = delete;
    ClientHttpQt& operator=(const ClientHttpQt&) = delete;
    ~ClientHttpQt() override;

    void
    obtenir(coque::RequeteHttp requete,
            std::function<void(std::expected<coque::ReponseHttp, coque::ErreurHttp>)> fin) override;

    // Ends every request in progress as interrupted and answers every later one so at once; the
    // answers run on the network thread, which never waits for the caller. From the UI thread.
    void arreter();

private:
    QThread fil_;
    QObject* requetes_; // lives on fil_; parent of the requests in progress
    std::atomic<bool> arrete_{false};
};

} // namespace plateforme
