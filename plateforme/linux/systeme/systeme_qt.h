// The small facilities built on Qt itself: the asynchronous runtime, the default opener, the
// process (languages, exit, restart).
#pragma once

#include "coque/copie_unique.h"
#include "coque/executeur.h"
#include "coque/systeme.h"

#include <string>
#include <vector>

namespace plateforme {

class ExecuteurQt final : public coque::Executeur {
public:
    void lancer(std::function<void()> tache) override;
    void sur_fil_principal(std::function<void()> tache) override;
    void apres(std::chrono::milliseconds delai, std::function<void()> tache) override;
};

class OuvreurBureau final : public coque::Ouvreur {
public:
    std::expected<void, std::string> ouvrir(const std::string& adresse) override;
};

class ProcessusQt final : public coque::Processus {
public:
    ProcessusQt(coque::CopieUnique& copie, std::vector<std::string> arguments)
        : copie_(copie), arguments_(std::move(arguments)) {}
    std::vector<std::string> langues_preferees() const override;
    void quitter(int code) override;
    void relancer() override;

private:
    coque::CopieUnique& copie_;
    std::vector<std::string> arguments_;
};

} // namespace plateforme
