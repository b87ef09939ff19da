// HTTPS through QtNetwork: a fresh access manager per request, on the UI thread's event loop (it
// only waits there, asynchronously), no redirections followed, no cookies, a total time limit.
#pragma once

#include "coque/client_http.h"

namespace plateforme {

class ClientHttpQt final : public coque::ClientHttp {
public:
    void
    obtenir(coque::RequeteHttp requete,
            std::function<void(std::expected<coque::ReponseHttp, coque::ErreurHttp>)> fin) override;
};

} // namespace plateforme
