// HTTPS requests to the instance: a fresh client for every request, a total time limit, no
// redirections followed unless the request allows some, no cookies, the default certificate
// verification.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace coque {

struct RequeteHttp {
    std::string adresse;
    std::vector<std::pair<std::string, std::string>> entetes;
    std::chrono::milliseconds limite{10000}; // from connecting until the last byte
    std::uint64_t taille_max = 0;            // 0: unbounded; above it the body is not read
    // How many redirections to follow, each from https to https only; 0 delivers the 3xx
    // answer itself. More is an error.
    int redirections_max = 0;
    // When set, the body goes to this new file (created owner-only, never replacing one; the
    // caller's private folder, which the caller removes) instead of memory, a little at a time:
    // a large download costs no memory. The response's `corps` is then empty once the whole
    // body is written.
    std::optional<std::filesystem::path> fichier = {};
};

struct ReponseHttp {
    int statut = 0;
    std::optional<std::string> type_contenu; // the Content-Type header, raw
    // Absent when the body could not be read whole (time limit, error, over taille_max, the file
    // not written); then `erreur_corps` says why.
    std::optional<std::string> corps;
    std::string erreur_corps = {};
};

// No response. `texte` is the network's reason (name not found, connection refused, TLS...);
// `interrompue`: ended because the program is leaving, not a failure, and nothing reports it.
struct ErreurHttp {
    std::string texte;
    bool interrompue = false;
};

class ClientHttp {
public:
    virtual ~ClientHttp() = default;
    // May be called from any thread and returns at once. Calls `fin` once, on the client's own
    // thread, with the response or the failure to obtain one (resolution, connection, TLS, the
    // limit before the response headers); `fin` must not block: it hands any file work to a
    // worker and any window work to the UI thread.
    virtual void obtenir(RequeteHttp requete,
                         std::function<void(std::expected<ReponseHttp, ErreurHttp>)> fin) = 0;
};

[[nodiscard]] constexpr bool statut_succes(int statut) noexcept {
    return statut >= 200 && statut <= 299;
}

} // namespace coque
