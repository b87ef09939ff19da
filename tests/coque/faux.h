// Stand-ins for the desktop facilities: each records what the core asked of it and answers as
// the test says, so that the core's behaviour can be checked without a desktop.
#pragma once

#include "coque/application.h"
#include "dossier_temporaire.h"

#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

namespace essais {

class FausseFenetre final : public coque::FenetreWeb {
public:
    bool creation_refusee = false;
    bool visible = false, minimisee = false, focus = false;
    bool attention = false;
    std::optional<coque::DescriptionFenetre> description;
    coque::GestionnairesFenetre gestionnaires;
    std::string titre, adresse;
    std::vector<std::string> demandes; // "montrer", "restaurer", ... in order
    std::vector<std::string> scripts;
    std::optional<std::string> erreur_script;

    coque::ResultatFenetre creer(const coque::DescriptionFenetre& d,
                                 coque::GestionnairesFenetre g) override {
        if (creation_refusee) {
            return std::unexpected(std::string("pas d'écran"));
        }
        description = d;
        gestionnaires = std::move(g);
        titre = d.titre;
        adresse = d.adresse;
        visible = d.visible;
        return {};
    }
    bool existe() const override { return description.has_value(); }
    coque::ResultatFenetre montrer() override {
        return noter("montrer", [&] { visible = true; });
    }
    coque::ResultatFenetre cacher() override {
        return noter("cacher", [&] { visible = false; });
    }
    coque::ResultatFenetre restaurer() override {
        return noter("restaurer", [&] { minimisee = false; });
    }
    coque::ResultatFenetre focaliser() override {
        return noter("focaliser", [&] { focus = true; });
    }
    std::expected<bool, std::string> est_visible() const override { return visible; }
    std::expected<bool, std::string> est_minimisee() const override { return minimisee; }
    std::expected<bool, std::string> a_le_focus() const override { return focus; }
    coque::ResultatFenetre demander_attention() override {
        return noter("attention", [&] { attention = true; });
    }
    coque::ResultatFenetre annuler_attention() override {
        return noter("fin attention", [&] { attention = false; });
    }
    coque::ResultatFenetre definir_titre(const std::string& t) override {
        titre = t;
        return {};
    }
    coque::ResultatFenetre naviguer(const std::string& a) override {
        adresse = a;
        demandes.push_back("naviguer " + a);
        return {};
    }
    coque::ResultatFenetre recharger() override {
        demandes.push_back("recharger");
        return {};
    }
    std::expected<std::string, std::string> adresse_courante() const override { return adresse; }
    void evaluer_script(const std::string& script,
                        std::function<void(coque::ResultatFenetre)> fin) override {
        scripts.push_back(script);
        if (erreur_script) {
            fin(std::unexpected(*erreur_script));
        } else {
            fin({});
        }
    }

private:
    template <typename F> coque::ResultatFenetre noter(const char* demande, F&& effet) {
        demandes.emplace_back(demande);
        effet();
        return {};
    }
};

class FauxPont final : public coque::Pont {
public:
    std::function<void(coque::AppelPont)> gestionnaire;
    void installer(std::function<void(coque::AppelPont)> g) override {
        gestionnaire = std::move(g);
    }

    // Calls a command as a document of `origine` would and returns the answer.
    coque::ReponsePont appeler(const std::string& origine, const std::string& commande,
                               const std::string& arguments = "") {
        coque::ReponsePont reponse;
        bool repondu = false;
        gestionnaire({origine, commande, arguments, [&](coque::ReponsePont r) {
                          reponse = std::move(r);
                          repondu = true;
                      }});
        EXPECT_TRUE(repondu) << commande << " n'a pas répondu";
        return reponse;
    }
};

class FaussesNotifications final : public coque::Notifications {
public:
    struct Affichee {
        coque::IdNotification id;
        std::string titre, corps, repondre, refuser;
        bool appel;
    };
    std::optional<std::string> erreur;
    std::vector<Affichee> affichees;
    std::vector<coque::IdNotification> masquees;
    std::function<void(coque::IdNotification, std::string)> activation_appel;
    std::function<void()> activation_simple;

    std::expected<void, std::string> afficher(const std::string& t, const std::string& c) override {
        if (erreur) {
            return std::unexpected(*erreur);
        }
        affichees.push_back({suivant_++, t, c, "", "", false});
        return {};
    }
    std::expected<coque::IdNotification, std::string>
    afficher_appel(const coque::NotificationAppel& n) override {
        if (erreur) {
            return std::unexpected(*erreur);
        }
        affichees.push_back({suivant_, n.titre, n.corps, n.repondre, n.refuser, true});
        return suivant_++;
    }
    void masquer(coque::IdNotification id) override { masquees.push_back(id); }
    void sur_activation_appel(std::function<void(coque::IdNotification, std::string)> f) override {
        activation_appel = std::move(f);
    }
    void sur_activation_simple(std::function<void()> f) override {
        activation_simple = std::move(f);
    }

private:
    coque::IdNotification suivant_ = 1;
};

class FausseZone final : public coque::ZoneNotification {
public:
    bool creation_refusee = false;
    std::optional<coque::ApparenceIcone> apparence;
    coque::GestionnairesZone gestionnaires;
    int rafraichissements = 0;

    std::expected<void, std::string> creer(const coque::ApparenceIcone& a,
                                           coque::GestionnairesZone g) override {
        if (creation_refusee) {
            return std::unexpected(std::string("pas de zone de notification"));
        }
        apparence = a;
        gestionnaires = std::move(g);
        return {};
    }
    bool existe() const override { return apparence.has_value(); }
    void appliquer(const coque::ApparenceIcone& a) override {
        apparence = a;
        ++rafraichissements;
    }
};

class FauxOuvreur final : public coque::Ouvreur {
public:
    std::vector<std::string> ouvertes;
    std::optional<std::string> erreur;
    std::expected<void, std::string> ouvrir(const std::string& adresse) override {
        if (erreur) {
            return std::unexpected(*erreur);
        }
        ouvertes.push_back(adresse);
        return {};
    }
};

class FauxDemarrage final : public coque::DemarrageSession {
public:
    bool inscrit = false;
    std::optional<std::string> erreur;
    std::expected<bool, std::string> actif() const override {
        if (erreur) {
            return std::unexpected(*erreur);
        }
        return inscrit;
    }
    std::expected<void, std::string> changer(bool a) override {
        if (erreur) {
            return std::unexpected(*erreur);
        }
        inscrit = a;
        return {};
    }
};

// Answers each address from a table; an address missing from it gets no response at all.
class FauxHttp final : public coque::ClientHttp {
public:
    std::map<std::string, coque::ReponseHttp> reponses;
    std::vector<coque::RequeteHttp> requetes;
    void obtenir(
        coque::RequeteHttp requete,
        std::function<void(std::expected<coque::ReponseHttp, coque::ErreurHttp>)> fin) override {
        requetes.push_back(requete);
        const auto trouvee = reponses.find(requete.adresse);
        if (trouvee == reponses.end()) {
            fin(std::unexpected(coque::ErreurHttp{"no answer in the test table"}));
            return;
        }
        auto reponse = trouvee->second;
        if (reponse.corps && requete.taille_max != 0 &&
            reponse.corps->size() > requete.taille_max) {
            reponse.corps.reset();
            reponse.erreur_corps = "body too large";
        }
        fin(reponse);
    }
};

// Runs background tasks when the test says so, on the test's thread.
class FauxExecuteur final : public coque::Executeur {
public:
    std::deque<std::function<void()>> taches;
    std::vector<std::chrono::milliseconds> delais;
    void lancer(std::function<void()> t) override { taches.push_back(std::move(t)); }
    void sur_fil_principal(std::function<void()> t) override { taches.push_back(std::move(t)); }
    void apres(std::chrono::milliseconds d, std::function<void()> t) override {
        delais.push_back(d);
        taches.push_back(std::move(t));
    }
    // Runs the oldest waiting task; false when there is none.
    bool executer_un() {
        if (taches.empty()) {
            return false;
        }
        auto t = std::move(taches.front());
        taches.pop_front();
        t();
        return true;
    }
    void tout_executer() {
        while (!taches.empty()) {
            auto t = std::move(taches.front());
            taches.pop_front();
            t();
        }
    }
};

class FauxProcessus final : public coque::Processus {
public:
    std::vector<std::string> langues{"fr-FR"};
    std::optional<int> code_sortie;
    int relances = 0;
    std::vector<std::string> langues_preferees() const override { return langues; }
    void quitter(int code) override { code_sortie = code; }
    void relancer() override { ++relances; }
};

class FauxInstallateur final : public coque::Installateur {
public:
    std::optional<std::string> erreur;
    std::vector<std::vector<std::uint8_t>> installes;
    std::expected<void, std::string> installer(std::span<const std::uint8_t> paquet) override {
        if (erreur) {
            return std::unexpected(*erreur);
        }
        installes.emplace_back(paquet.begin(), paquet.end());
        return {};
    }
};

// A whole desktop of fakes around one application, in a fresh profile folder.
struct Bureau {
    DossierTemporaire temporaire;
    DossiersDeTest dossiers{temporaire.chemin()};
    HorlogeFixe horloge{1765843200};
    FausseFenetre fenetre;
    FauxPont pont;
    FaussesNotifications notifications;
    FausseZone zone;
    FauxOuvreur ouvreur;
    FauxDemarrage demarrage;
    FauxHttp http;
    FauxExecuteur executeur;
    FauxProcessus processus;
    FauxInstallateur installateur;
    std::unique_ptr<coque::Application> application;

    coque::Application& creer() {
        application = std::make_unique<coque::Application>(
            coque::Facilites{dossiers, horloge, fenetre, pont, notifications, zone, ouvreur,
                             demarrage, http, executeur, processus, installateur,
                             coque::ImageIcone{32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 0)}});
        return *application;
    }
    std::filesystem::path fichier_reglages() const {
        return temporaire.chemin() / "config" / "reglages.json";
    }
    std::string journal() const {
        return lire_fichier(temporaire.chemin() / "etat" / "logs" / "bureau.log");
    }
};

} // namespace essais
