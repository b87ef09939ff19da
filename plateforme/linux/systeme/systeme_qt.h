// The small facilities built on Qt itself: the asynchronous runtime, the default opener, the
// process (languages, exit, restart, memory).
#pragma once

#include "coque/facilites/copie_unique.h"
#include "coque/facilites/demarrage_session.h"
#include "coque/facilites/executeur.h"
#include "coque/facilites/langues.h"
#include "coque/facilites/ouvreur.h"
#include "coque/facilites/processus.h"

#include <QTimer>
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

class LanguesQt final : public coque::Langues {
public:
    std::vector<std::string> langues_preferees() const override;
};

class ProcessusQt final : public coque::Processus {
public:
    // On the UI thread.
    ProcessusQt(coque::CopieUnique& copie, std::vector<std::string> arguments);
    void quitter(int code) override;
    void relancer() override;
    void rendre_memoire() override;

private:
    coque::CopieUnique& copie_;
    std::vector<std::string> arguments_;
    // The last of quiet moments close together: the engine frees what a hidden view or a
    // closed call held on tasks of its own, after the moment itself. UI thread only.
    QTimer calme_;
};

} // namespace plateforme
