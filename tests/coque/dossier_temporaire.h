// A fresh folder per test, standing in for the user's per-user folders.
#pragma once

#include "coque/facilites/dossiers.h"
#include "coque/facilites/horloge.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace essais {

// Owns its folder: created by the constructor, deleted with all its contents by the destructor.
// Copying is forbidden because two owners would delete the same folder.
class DossierTemporaire {
public:
    DossierTemporaire() {
        std::string modele = (std::filesystem::temp_directory_path() / "telephone-XXXXXX").string();
        // mkdtemp() replaces the XXXXXX in place, which is why the template is a writable string.
        chemin_ = mkdtemp(modele.data());
    }
    DossierTemporaire(const DossierTemporaire&) = delete;
    DossierTemporaire& operator=(const DossierTemporaire&) = delete;
    ~DossierTemporaire() {
        // The overload taking an error code does not throw for filesystem errors, which matters in
        // a destructor.
        std::error_code ignoree;
        std::filesystem::remove_all(chemin_, ignoree);
    }
    [[nodiscard]] const std::filesystem::path& chemin() const { return chemin_; }

private:
    std::filesystem::path chemin_;
};

// Both folders sit under one root, as "etat" and "config". Without a root both are absent, which
// plays a system that has no such folders.
class DossiersDeTest final : public coque::Dossiers {
public:
    explicit DossiersDeTest(std::optional<std::filesystem::path> racine)
        : racine_(std::move(racine)) {}
    std::optional<std::filesystem::path> donnees_locales() const override {
        return sous_dossier("etat");
    }
    std::optional<std::filesystem::path> configuration() const override {
        return sous_dossier("config");
    }

private:
    std::optional<std::filesystem::path> sous_dossier(const char* nom) const {
        if (!racine_) {
            return std::nullopt;
        }
        return *racine_ / nom;
    }
    std::optional<std::filesystem::path> racine_;
};

// Two independent clocks that move only when the test says so: after avancer_ms(250) the monotonic
// one reads 1,000,250 and the Unix time is unchanged. Atomics allow reads from other threads.
class HorlogeFixe final : public coque::Horloge {
public:
    explicit HorlogeFixe(std::int64_t secondes) : secondes_(secondes) {}
    std::int64_t secondes_unix() const override { return secondes_; }
    std::int64_t millisecondes_monotones() const override { return millisecondes_; }
    void regler(std::int64_t secondes) { secondes_ = secondes; }
    void avancer_ms(std::int64_t ms) { millisecondes_ += ms; }

private:
    std::atomic<std::int64_t> secondes_;
    std::atomic<std::int64_t> millisecondes_{1'000'000};
};

// A file that cannot be opened reads as an empty string.
inline std::string lire_fichier(const std::filesystem::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

inline void ecrire_fichier(const std::filesystem::path& chemin, const std::string& contenu) {
    std::filesystem::create_directories(chemin.parent_path());
    // The temporary stream closes at the end of the statement, so the content can be read back on
    // return.
    std::ofstream(chemin, std::ios::binary) << contenu;
}

} // namespace essais
