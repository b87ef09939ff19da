/*
 * Turns the callback request into a blocking call: the callback fills a promise and get() waits
 * for it, so the thread that delivers answers must not call this.
 */
#include "coque/client_http.h"

#include <future>

namespace coque {

std::expected<ReponseHttp, ErreurHttp> obtenir_en_attendant(ClientHttp& client,
                                                            RequeteHttp requete) {
    std::promise<std::expected<ReponseHttp, ErreurHttp>> promesse;
    auto resultat = promesse.get_future();
    client.obtenir(std::move(requete), [&promesse](std::expected<ReponseHttp, ErreurHttp> reponse) {
        promesse.set_value(std::move(reponse));
    });
    return resultat.get();
}

} // namespace coque
