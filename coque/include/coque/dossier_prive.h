// Where an update package lives between its download and its installation: a folder only the
// user can enter, removed with its content when the last owner lets go, unless kept.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace coque {

class DossierPrive {
public:
    // A new folder (owner-only) in `parent`, created owner-only as well when missing.
    [[nodiscard]] static std::expected<std::shared_ptr<DossierPrive>, std::string>
    creer(const std::filesystem::path& parent, std::string_view prefixe);

    DossierPrive(const DossierPrive&) = delete;
    DossierPrive& operator=(const DossierPrive&) = delete;
    ~DossierPrive();

    [[nodiscard]] const std::filesystem::path& chemin() const { return chemin_; }
    // Writes a new owner-only file in the folder.
    [[nodiscard]] std::expected<void, std::string> ecrire(std::string_view nom,
                                                          std::string_view contenu) const;
    // Renames the folder to `cible` (replacing an earlier one), which then stays.
    [[nodiscard]] std::expected<void, std::string> garder(const std::filesystem::path& cible);

private:
    explicit DossierPrive(std::filesystem::path chemin) : chemin_(std::move(chemin)) {}
    std::filesystem::path chemin_;
    bool garde_ = false;
};

} // namespace coque
