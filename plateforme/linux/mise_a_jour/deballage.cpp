/*
 * Turns a release archive into a version folder in four steps: a private temporary folder,
 * extraction by tar, checks on the unpacked tree, then a rename to the final name. Each step
 * returns its error as text and the first failure stops the chain. The temporary folder belongs to
 * a local object, so every way out after its creation removes what is left in it. The destination
 * is touched only after all the checks have passed.
 */
#include "deballage.h"

#include "installation_utilisateur.h"
#include "logique/mise_a_jour/executable.h"

#include <QProcess>
#include <array>
#include <fstream>
#include <unistd.h>

namespace plateforme {
namespace {

namespace fs = std::filesystem;

// Unpacking a few hundred MiB on a slow disk.
constexpr int delai_tar_ms = 5 * 60 * 1000;

// A folder that removes itself unless kept.
class DossierTemporaire {
public:
    explicit DossierTemporaire(fs::path chemin) : chemin_(std::move(chemin)) {}
    // Not copyable: a copy's destructor would delete the folder while the other object still uses
    // it.
    DossierTemporaire(const DossierTemporaire&) = delete;
    DossierTemporaire& operator=(const DossierTemporaire&) = delete;
    ~DossierTemporaire() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignoree;
        fs::remove_all(chemin_, ignoree);
    }
    [[nodiscard]] const fs::path& chemin() const { return chemin_; }

private:
    fs::path chemin_;
};

std::expected<fs::path, std::string> creer_temporaire(const fs::path& dossier,
                                                      const std::string& version) {
    std::error_code erreur;
    fs::create_directories(dossier, erreur);
    // mkdtemp replaces the six X in place, so the string must be writable and holds the real path
    // afterwards: version 1.2 gives ".1.2." and six characters. The name is new at each call, so
    // leftovers of an interrupted attempt do not get in the way.
    auto modele = (dossier / ("." + version + ".XXXXXX")).string();
    // Also reports a failure of create_directories above, whose own error is not read: without the
    // parent folder, mkdtemp fails too.
    if (::mkdtemp(modele.data()) == nullptr) {
        return std::unexpected("cannot create a folder in " + dossier.string() + ": " +
                               std::error_code(errno, std::generic_category()).message());
    }
    return fs::path(modele);
}

std::expected<void, std::string> extraire(const fs::path& archive, const fs::path& arbre) {
    std::error_code erreur;
    fs::create_directory(arbre, erreur);
    QProcess tar;
    // tar writes its complaints to standard error; merging the channels lets the single readAll
    // below pick them up.
    tar.setProcessChannelMode(QProcess::MergedChannels);
    // GNU tar keeps every member inside the folder (no absolute names, no "..", no writing
    // through a link the archive made); the files become the user's own.
    tar.start(QStringLiteral("tar"),
              {QStringLiteral("--extract"), QStringLiteral("--gzip"), QStringLiteral("--file"),
               QString::fromStdString(archive.string()), QStringLiteral("--directory"),
               QString::fromStdString(arbre.string()), QStringLiteral("--strip-components=1"),
               QStringLiteral("--no-same-owner")});
    // A false wait covers both a tar that could not start and one still running after 300,000 ms.
    // The exit status is tested as well, since the exit code means nothing after a crash.
    if (!tar.waitForFinished(delai_tar_ms) || tar.exitStatus() != QProcess::NormalExit ||
        tar.exitCode() != 0) {
        // tar's lines, on one line.
        const auto sortie = QString::fromLocal8Bit(tar.readAll())
                                .trimmed()
                                .replace(QLatin1Char('\n'), QStringLiteral("; "))
                                .toStdString();
        // After a time-out tar is still writing; it must be gone before the caller's temporary
        // folder is deleted under it.
        tar.kill();
        tar.waitForFinished();
        // When tar printed nothing, for instance because it never started, QProcess's own
        // description is used.
        return std::unexpected("archive cannot be unpacked: " +
                               (sortie.empty() ? tar.errorString().toStdString() : sortie));
    }
    return {};
}

// Looks at the header and the permission only; the program is not run.
std::expected<void, std::string> verifier_programme(const fs::path& programme) {
    std::array<std::uint8_t, 64> entete{};
    std::ifstream fichier(programme, std::ios::binary);
    if (!fichier) {
        return std::unexpected(std::string("no such file"));
    }
    fichier.read(reinterpret_cast<char*>(entete.data()), entete.size());
    // A file shorter than 64 bytes sets the stream's fail state but still counts what was read,
    // and only those bytes are passed on.
    const auto lus = static_cast<std::size_t>(fichier.gcount());
    if (auto executable =
            logique::verifier_executable(std::span(entete).first(lus), logique::machine_courante());
        !executable) {
        return executable;
    }
    if (::access(programme.c_str(), X_OK) != 0) {
        return std::unexpected(std::string("not executable"));
    }
    return {};
}

// The version file, as the install script reads it: version='<v>'.
std::optional<std::string> version_declaree(const fs::path& fichier) {
    std::ifstream lecture(fichier);
    for (std::string ligne; std::getline(lecture, ligne);) {
        // The prefix takes 9 characters and the closing quote 1, so a length above 10 means a
        // version that is not empty. With version='1.2' the line has 13 characters, and substr(9,
        // 3) gives 1.2.
        if (ligne.starts_with("version='") && ligne.size() > 10 && ligne.ends_with('\'')) {
            return ligne.substr(9, ligne.size() - 10);
        }
    }
    return std::nullopt;
}

// What the archive must hold to be a whole version: what runs, what switches to the next
// version, what puts it on the desktop.
std::expected<void, std::string> verifier_arbre(const fs::path& arbre, const std::string& version,
                                                const std::string& nom_programme) {
    const auto programme = arbre / disposition::dossier_programme / nom_programme;
    if (auto verifie = verifier_programme(programme); !verifie) {
        return std::unexpected(std::string(disposition::dossier_programme) + "/" + nom_programme +
                               ": " + verifie.error());
    }
    // The watcher is started directly and needs the execute permission; for the install script,
    // being readable is enough.
    if (::access((arbre / disposition::chemin_bascule).c_str(), X_OK) != 0 ||
        ::access((arbre / disposition::script_installation).c_str(), R_OK) != 0) {
        return std::unexpected(std::string("archive is not a whole installation"));
    }
    const auto declaree = version_declaree(arbre / disposition::fichier_version);
    // An absent version compares as different from any string, so a missing or malformed version
    // file is refused here too.
    if (declaree != version) {
        return std::unexpected("archive of version " + declaree.value_or("(none)") +
                               ", signed for " + version);
    }
    return {};
}

} // namespace

std::expected<void, std::string> deballer_version(const fs::path& archive, const fs::path& racine,
                                                  const std::string& version,
                                                  const std::string& nom_programme) {
    // Checked before anything else because the version becomes part of two paths, the temporary
    // folder's and the final one's.
    if (!nom_de_version(version)) {
        return std::unexpected("not a version folder name: " + version);
    }
    // The temporary folder is made in this folder's parent, so the final rename stays within one
    // directory instead of copying across file systems.
    const auto cible = dossier_version(racine, version);
    auto cree = creer_temporaire(cible.parent_path(), version);
    if (!cree) {
        return std::unexpected(cree.error());
    }
    const DossierTemporaire temporaire(std::move(*cree));
    const auto arbre = temporaire.chemin() / "arbre";
    if (auto extrait = extraire(archive, arbre); !extrait) {
        return extrait;
    }
    if (auto verifie = verifier_arbre(arbre, version, nom_programme); !verifie) {
        return verifie;
    }
    std::error_code erreur;
    // rename cannot replace a folder that has content, so an earlier one goes first. The rename
    // then overwrites the error code: a failed removal shows up only if it makes the rename fail.
    fs::remove_all(cible, erreur);
    fs::rename(arbre, cible, erreur);
    if (erreur) {
        return std::unexpected("cannot install into " + cible.string() + ": " + erreur.message());
    }
    return {};
}

} // namespace plateforme
