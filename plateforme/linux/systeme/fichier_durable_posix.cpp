#include "coque/facilites/fichier_durable.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace coque {
namespace {

std::string erreur_systeme(int numero) {
    return std::strerror(numero);
}

class Descripteur {
public:
    explicit Descripteur(int fd) : fd_(fd) {}
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    ~Descripteur() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] int get() const { return fd_; }
    // Closing can report a delayed write error (NFS, quotas): the caller must see it.
    [[nodiscard]] int fermer() {
        const int resultat = ::close(fd_);
        fd_ = -1;
        return resultat;
    }

private:
    int fd_;
};

} // namespace

std::expected<void, std::string> remplacer_fichier(const std::filesystem::path& cible,
                                                   const std::filesystem::path& temporaire,
                                                   std::string_view contenu, unsigned mode) {
    Descripteur fichier(::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    // An existing temporary file keeps its old mode through O_CREAT: set it explicitly.
    if (fichier.get() < 0 || ::fchmod(fichier.get(), static_cast<mode_t>(mode)) != 0) {
        return std::unexpected(erreur_systeme(errno));
    }
    for (std::size_t ecrit = 0; ecrit < contenu.size();) {
        const auto n = ::write(fichier.get(), contenu.data() + ecrit, contenu.size() - ecrit);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(erreur_systeme(errno));
        }
        ecrit += static_cast<std::size_t>(n);
    }
    // Without this, a power cut after the rename can leave an empty file under the final name.
    if (::fsync(fichier.get()) != 0 || fichier.fermer() != 0) {
        return std::unexpected(erreur_systeme(errno));
    }
    if (::rename(temporaire.c_str(), cible.c_str()) != 0) {
        return std::unexpected(erreur_systeme(errno));
    }
    // Make the rename itself durable; a failure here no longer endangers the content.
    Descripteur dossier(::open(cible.parent_path().empty() ? "." : cible.parent_path().c_str(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dossier.get() >= 0) {
        ::fsync(dossier.get());
    }
    return {};
}

} // namespace coque
