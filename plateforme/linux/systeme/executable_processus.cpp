/*
 * Finds the file a process runs through its /proc link, and compares that file with this process's
 * own executable. The comparison opens both links, checks the sizes, then reads the two files side
 * by side in blocks. Every failure gives a negative answer: no path, or not the same content.
 */
#include "executable_processus.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace plateforme {

std::optional<std::filesystem::path> executable_du_processus(pid_t processus) {
    std::error_code erreur;
    auto chemin =
        std::filesystem::read_symlink("/proc/" + std::to_string(processus) + "/exe", erreur)
            .string();
    if (erreur || !chemin.starts_with('/')) {
        return std::nullopt;
    }
    // The kernel's mark for a file that no longer has that name.
    constexpr std::string_view supprime = " (deleted)";
    // "/opt/x (deleted)" gives back "/opt/x".
    if (chemin.ends_with(supprime)) {
        chemin.resize(chemin.size() - supprime.size());
    }
    return chemin;
}

namespace {

// A descriptor closed with its owner.
class Descripteur {
public:
    explicit Descripteur(const std::string& chemin)
        : fd_(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC)) {}
    // A copy would close the same descriptor twice.
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    ~Descripteur() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] int fd() const { return fd_; }

private:
    int fd_;
};

// The next bytes of `fd` up to the buffer's size; fewer only at the end of the file.
ssize_t lire_bloc(int fd, std::span<char> bloc) {
    // A single read may return fewer bytes than asked. Filling the whole block keeps the two files
    // at the same offset when their blocks are compared.
    std::size_t lus = 0;
    while (lus < bloc.size()) {
        const auto n = ::read(fd, bloc.data() + lus, bloc.size() - lus);
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        lus += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(lus);
}

} // namespace

bool meme_contenu_que_ce_programme(pid_t processus) {
    const Descripteur autre("/proc/" + std::to_string(processus) + "/exe");
    const Descripteur le_mien("/proc/self/exe");
    struct stat etat_autre {};
    struct stat etat_mien {};
    // Different sizes settle the question without reading a byte.
    if (autre.fd() < 0 || le_mien.fd() < 0 || ::fstat(autre.fd(), &etat_autre) != 0 ||
        ::fstat(le_mien.fd(), &etat_mien) != 0 || !S_ISREG(etat_autre.st_mode) ||
        etat_autre.st_size != etat_mien.st_size) {
        return false;
    }
    constexpr std::size_t taille_bloc = 1 << 16;
    std::array<char, taille_bloc> a{};
    std::array<char, taille_bloc> b{};
    while (true) {
        const auto na = lire_bloc(autre.fd(), a);
        const auto nb = lire_bloc(le_mien.fd(), b);
        // A failed read of our own file is caught here too: nb is then -1 and na is not.
        if (na < 0 || na != nb) {
            return false;
        }
        // Both files ended together after equal blocks. With 100000 bytes each, the reads give
        // 65536, 34464, then 0.
        if (na == 0) {
            return true;
        }
        if (!std::equal(a.begin(), a.begin() + na, b.begin())) {
            return false;
        }
    }
}

} // namespace plateforme
