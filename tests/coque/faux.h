// Stand-ins for the desktop facilities: each records what the core asked of it and answers as
// the test says, so that the core's behaviour can be checked without a desktop.
#pragma once

#include "coque/application.h"
#include "dossier_temporaire.h"
#include "fils_essai.h"

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace essais {

// A window reduced to public flags that the calls change and the test may also set. Only creation
// and scripts can be made to fail; every other call succeeds.
class FausseFenetre final : public coque::FenetreWeb {
public:
    bool creation_refusee = false;
    bool visible = false, minimisee = false, focus = false;
    bool attention = false;
    // Also serves as the existence flag: it stays empty until creer() succeeds, so a refused
    // creation leaves existe() false.
    std::optional<coque::DescriptionFenetre> description;
    coque::GestionnairesFenetre gestionnaires;
    std::string titre, adresse;
    // Title changes and scripts are not listed here; they are found in `titre` and `scripts`.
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
    // Visible and minimised are separate flags: minimising then hiding leaves minimisee true, and
    // restaurer() clears it without showing the window again.
    coque::ResultatFenetre cacher() override {
        return noter("cacher", [&] { visible = false; });
    }
    coque::ResultatFenetre minimiser() override {
        // As Qt's showMinimized(): a hidden window is shown, minimised.
        return noter("minimiser", [&] { visible = minimisee = true; });
    }
    coque::ResultatFenetre restaurer() override {
        return noter("restaurer", [&] { minimisee = false; });
    }
    coque::ResultatFenetre focaliser() override {
        // No method here clears the focus, not even cacher(); a test that wants the user elsewhere
        // sets `focus` to false itself.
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
        // The address is part of the entry, so a test can check the order and the target of
        // navigations together.
        demandes.push_back("naviguer " + a);
        return {};
    }
    coque::ResultatFenetre recharger() override {
        demandes.emplace_back("recharger");
        return {};
    }
    std::expected<std::string, std::string> adresse_courante() const override { return adresse; }
    void evaluer_script(const std::string& script,
                        std::function<void(coque::ResultatFenetre)> fin) override {
        // Recorded even when the script is going to fail. `fin` runs before this call returns, so
        // callers meet the result synchronously.
        scripts.push_back(script);
        if (erreur_script) {
            fin(std::unexpected(*erreur_script));
        } else {
            fin({});
        }
    }

private:
    // Shared by the calls that only flip flags: it logs the name, applies the effect, and reports
    // success.
    template <typename F> coque::ResultatFenetre noter(const char* demande, F&& effet) {
        demandes.emplace_back(demande);
        effet();
        return {};
    }
};

// Keeps the two handlers that the core installs and lets the test play the page. Both must be
// installed before cliquer() or appeler() is used, since calling an empty std::function throws.
class FauxPont final : public coque::Pont {
public:
    std::function<void(coque::AppelPont)> gestionnaire;
    std::function<void(coque::ClicSignale)> clics;
    void installer(std::function<void(coque::AppelPont)> g) override {
        gestionnaire = std::move(g);
    }
    void installer_clics(std::function<void(coque::ClicSignale)> g) override {
        clics = std::move(g);
    }
    // The user clicks a link to `adresse` in a document of `origine`: the top one, or a frame.
    void cliquer(const std::string& origine, const std::string& adresse, bool haut = true) {
        clics({origine, adresse, haut});
    }

    // Calls a command as a document of `origine` would and returns the answer.
    coque::ReponsePont appeler(const std::string& origine, const std::string& commande,
                               const std::string& arguments = "") {
        // The callback refers to these locals, so a command has to answer before `gestionnaire`
        // returns; if it has not, the expectation below fails and names the command.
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

// Simple and call notifications share one list and one id sequence starting at 1. While `erreur`
// is set both kinds fail, adding nothing to the list and using no id.
class FaussesNotifications final : public coque::Notifications {
public:
    struct Affichee {
        coque::IdNotification id;
        std::string titre, corps, repondre, refuser;
        bool appel;
    };
    std::optional<std::string> erreur;
    std::vector<Affichee> affichees;
    // Hiding only adds the id here; the entry stays in `affichees`, which is a history and not
    // what is on screen.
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
        // Incremented after the entry is recorded, so the caller gets the same id as the list
        // holds: 1 for the first notification.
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
    // Counts only what appliquer() applies; the appearance given to creer() is not a redraw. A
    // plain int is enough because it is changed on the UI thread alone.
    int rafraichissements = 0;

    std::expected<void, std::string> creer(const coque::ApparenceIcone& a,
                                           coque::GestionnairesZone g) override {
        if (creation_refusee) {
            return std::unexpected(std::string("pas de zone de notification"));
        }
        apparence = a;
        gestionnaires = std::move(g);
        cree_.store(true);
        return {};
    }
    bool existe() const override { return cree_.load(); }
    // From another thread the copy travels to the UI thread, where the test reads it; on the UI
    // thread it applies at once, so that a test sees it without running the event loop.
    void appliquer(const coque::ApparenceIcone& a) override {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            apparence = a;
            ++rafraichissements;
            return;
        }
        // The posted call enters this same method again, this time on the UI thread, and takes the
        // branch above.
        sur_fil_principal(*en_vol, [this, a] { appliquer(a); });
    }
    // Must be set before another thread calls appliquer(), which dereferences it; the constructor
    // of Bureau does so.
    EnVol* en_vol = nullptr;

private:
    std::atomic<bool> cree_{false};
};

// Keeps each question until the test answers it.
class FausseConfirmation final : public coque::Confirmation {
public:
    struct Question {
        std::string titre, appeler, annuler, numero;
        std::function<void(bool)> fin;
    };
    std::vector<Question> questions;
    void confirmer_appel(const logique::TextesConfirmationAppel& textes, const std::string& numero,
                         std::function<void(bool)> fin) override {
        // The texts are copied into strings, so the question stays valid after the caller's
        // `textes` is gone.
        questions.push_back({std::string(textes.titre), std::string(textes.appeler),
                             std::string(textes.annuler), numero, std::move(fin)});
    }
    // Answers the last question asked.
    void repondre(bool appeler) {
        ASSERT_FALSE(questions.empty());
        // The question is taken out of the list before its callback runs, so the callback may ask
        // a new one without disturbing the list.
        auto fin = std::move(questions.back().fin);
        questions.pop_back();
        fin(appeler);
    }
};

// Lists only the addresses opened with success; one that fails because of `erreur` is not kept.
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
    std::atomic<bool> inscrit = false; // from workers too
    // Makes reading and changing fail alike; a failed change leaves `inscrit` as it was.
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

// Answers on a thread of its own, like the real client: each address from a table, an address
// missing from it as unanswered, or, with `retenir`, not before arreter() (then as interrupted).
class FauxHttp final : public coque::ClientHttp {
public:
    using Fin = std::function<void(std::expected<coque::ReponseHttp, coque::ErreurHttp>)>;

    // The thread starts inside this initialiser, so fil_ is declared last: the mutex, queues and
    // flags it uses already exist by then.
    explicit FauxHttp(EnVol& en_vol) : en_vol_(en_vol), fil_([this] { servir(); }) {}
    ~FauxHttp() override {
        {
            // Setting the flag under the lock keeps the thread from missing it between testing its
            // condition and going to sleep. Requests still queued are answered before the join
            // ends; held ones are not, as only arreter() releases them.
            std::lock_guard verrou(mutex_);
            fin_fil_ = true;
        }
        condition_.notify_all();
        fil_.join();
    }

    // Set by the test while nothing is in flight.
    std::map<std::string, coque::ReponseHttp> reponses;
    // On by default, so a request to an address the test has not listed hangs instead of failing.
    // When false, it gets an error at once.
    bool retenir = true;

    void obtenir(coque::RequeteHttp requete, Fin fin) override {
        // Counted before it is queued, so a wait for the end of all work cannot return while the
        // request is on its way to the thread.
        en_vol_.entrer();
        {
            std::lock_guard verrou(mutex_);
            // Copied for the record first, because the next line moves the request away.
            requetes_.push_back(requete);
            file_.push_back({std::move(requete), std::move(fin)});
        }
        condition_.notify_all();
    }
    // Ends the held requests as interrupted and every later one too, as the program's exit does.
    void arreter() {
        {
            std::lock_guard verrou(mutex_);
            arrete_ = true;
            for (auto& e : retenues_) {
                // A held request left the count when it was set aside. It enters again here to
                // balance the exit made in repondre().
                en_vol_.entrer();
                file_.push_back(std::move(e));
            }
            retenues_.clear();
        }
        condition_.notify_all();
    }
    [[nodiscard]] std::vector<coque::RequeteHttp> requetes() const {
        std::lock_guard verrou(mutex_);
        return requetes_;
    }
    void oublier_requetes() {
        std::lock_guard verrou(mutex_);
        requetes_.clear();
    }

private:
    struct Echange {
        coque::RequeteHttp requete;
        Fin fin;
    };

    // Loop of the answering thread. It holds the lock except while waiting or answering, and
    // serves requests one at a time in order of arrival.
    void servir() {
        std::unique_lock verrou(mutex_);
        while (true) {
            condition_.wait(verrou, [this] { return fin_fil_ || !file_.empty(); });
            // Waking with an empty queue can only mean that the destructor has set fin_fil_, so
            // this is the sole way out.
            if (file_.empty()) {
                return;
            }
            auto echange = std::move(file_.front());
            file_.pop_front();
            // Read while the lock is held, since the answer is given after it is released.
            const bool arrete = arrete_;
            const auto trouvee = reponses.find(echange.requete.adresse);
            // Only an unlisted address is held, and only before arreter(); afterwards the same
            // request goes on to be answered as interrupted.
            if (!arrete && trouvee == reponses.end() && retenir) {
                // Still in flight for the program, but nothing a test could wait for.
                retenues_.push_back(std::move(echange));
                en_vol_.sortir();
                continue;
            }
            std::optional<coque::ReponseHttp> reponse;
            if (trouvee != reponses.end()) {
                reponse = trouvee->second;
            }
            // `fin` may call obtenir(), which takes the same mutex; answering with the lock held
            // would deadlock.
            verrou.unlock();
            repondre(echange, arrete, std::move(reponse));
            verrou.lock();
        }
    }
    void repondre(Echange& echange, bool arrete, std::optional<coque::ReponseHttp> reponse) {
        // Tested first, so once arreter() has run even an address with a listed answer is reported
        // as interrupted.
        if (arrete) {
            echange.fin(std::unexpected(coque::ErreurHttp{"the program is ending", true}));
        } else if (!reponse) {
            echange.fin(std::unexpected(coque::ErreurHttp{"no answer in the test table"}));
        } else {
            // A limit of 0 means none, and a body of exactly the limit passes: with 10, ten bytes
            // are kept and eleven are dropped. The rest of the answer is still delivered, with the
            // reason in erreur_corps.
            if (reponse->corps && echange.requete.taille_max != 0 &&
                reponse->corps->size() > echange.requete.taille_max) {
                reponse->corps.reset();
                reponse->erreur_corps = "body too large";
            }
            // A download to a file: written there, new and owner-only, as the real client does.
            if (const auto& fichier = echange.requete.fichier; fichier && reponse->corps) {
                // O_EXCL makes the open fail if the file already exists, so the request then ends
                // with an error in place of a body.
                const int fd = ::open(fichier->c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                // A partial write counts as a failure, as does a file that could not be opened.
                const bool ecrit =
                    fd >= 0 && ::write(fd, reponse->corps->data(), reponse->corps->size()) ==
                                   static_cast<ssize_t>(reponse->corps->size());
                if (fd >= 0) {
                    ::close(fd);
                }
                if (ecrit) {
                    // Present but empty: the content is in the file, and this stays distinct from
                    // the missing body that marks a failure.
                    reponse->corps = "";
                } else {
                    reponse->corps.reset();
                    reponse->erreur_corps = "cannot write " + fichier->string();
                }
            }
            echange.fin(std::move(*reponse));
        }
        // Leaves the count only after `fin` has returned, so work that `fin` registers in en_vol_
        // is counted before this request stops being so.
        en_vol_.sortir();
    }

    EnVol& en_vol_;
    mutable std::mutex mutex_;
    std::condition_variable condition_;
    // file_ holds requests waiting for the thread; retenues_ holds those set aside until
    // arreter().
    std::deque<Echange> file_, retenues_;
    std::vector<coque::RequeteHttp> requetes_;
    bool arrete_ = false, fin_fil_ = false;
    std::thread fil_;
};

// The real runtime's shape: a real thread pool for lancer(), the test thread's Qt event loop as
// the UI thread. Only time is the test's: delayed tasks wait until the test starts them.
class ExecuteurEssai final : public coque::Executeur {
public:
    explicit ExecuteurEssai(EnVol& en_vol) : en_vol_(en_vol) {}

    void lancer(std::function<void()> t) override { pool_.lancer(en_vol_, std::move(t)); }
    void sur_fil_principal(std::function<void()> t) override {
        essais::sur_fil_principal(en_vol_, std::move(t));
    }
    void apres(std::chrono::milliseconds d, std::function<void()> t) override {
        // The lock is needed because tasks running on the pool may ask for delays while the test
        // reads the lists.
        std::lock_guard verrou(mutex_);
        delais_.push_back(d);
        differees_.push_back(std::move(t));
    }

    // A history of the delays asked for: running a task does not remove its delay, so after the
    // first run the positions no longer match the waiting tasks. Only oublier_differees() empties
    // it.
    [[nodiscard]] std::vector<std::chrono::milliseconds> delais() const {
        std::lock_guard verrou(mutex_);
        return delais_;
    }
    [[nodiscard]] std::size_t differees() const {
        std::lock_guard verrou(mutex_);
        return differees_.size();
    }
    void oublier_differees() {
        std::lock_guard verrou(mutex_);
        differees_.clear();
        delais_.clear();
    }
    // Starts the oldest delayed task and waits until it and what it started are done.
    bool executer_un() {
        if (!declencher()) {
            return false;
        }
        // On return the effects of the task can be checked directly, including those it passed on
        // to other threads.
        en_vol_.attendre();
        return true;
    }
    // Starts the oldest delayed task, as if its time had come; false when there is none.
    bool declencher() {
        std::function<void()> t;
        {
            std::lock_guard verrou(mutex_);
            if (differees_.empty()) {
                return false;
            }
            // The oldest request goes first whatever its delay: a task asked for after one second
            // runs before a later one of ten milliseconds. It is taken out under the lock but
            // launched outside it, on the pool.
            t = std::move(differees_.front());
            differees_.pop_front();
        }
        lancer(std::move(t));
        return true;
    }

private:
    EnVol& en_vol_;
    PoolEssai pool_;
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> differees_;
    std::vector<std::chrono::milliseconds> delais_;
};

class FaussesLangues final : public coque::Langues {
public:
    // The user prefers French unless the test replaces the list.
    std::vector<std::string> langues{"fr-FR"};
    std::vector<std::string> langues_preferees() const override { return langues; }
};

// Asking to quit or restart only leaves a trace, so the test process goes on. code_sortie stays
// empty until quitter() is called and then holds the latest code.
class FauxProcessus final : public coque::Processus {
public:
    std::optional<int> code_sortie;
    int relances = 0;
    int memoire_rendue = 0;
    void quitter(int code) override { code_sortie = code; }
    void relancer() override { ++relances; }
    void rendre_memoire() override { ++memoire_rendue; }
};

class FauxInstallateur final : public coque::Installateur {
public:
    std::optional<std::string> erreur;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> installes; // version, package
    coque::Installation genre{coque::GenreInstallation::utilisateur, ""};
    std::optional<std::string> ecartee;
    // Kept so that the test can call it and play the replacement of the program.
    std::function<void()> remplace;
    coque::Installation installation() const override { return genre; }
    std::optional<std::string> version_ecartee() const override { return ecartee; }
    void sur_remplacement(std::function<void()> r) override { remplace = std::move(r); }
    std::expected<void, std::string> installer(const std::filesystem::path& paquet,
                                               const std::string& version) override {
        if (erreur) {
            return std::unexpected(*erreur);
        }
        // The package is read during the call, so its bytes can still be compared if the file is
        // deleted afterwards. A failed installation records nothing.
        std::ifstream fichier(paquet, std::ios::binary);
        installes.emplace_back(
            version, std::vector<std::uint8_t>(std::istreambuf_iterator<char>(fichier), {}));
        return {};
    }
};

// Records what is held: a request the real desktop would refuse to take twice, or a release of
// nothing, fails the test.
class FausseVeille final : public coque::Veille {
public:
    std::optional<std::pair<std::string, std::string>> tenue; // application, reason
    std::vector<std::string> demandes;                        // "empecher", "permettre"
    std::function<void()> reveil;

    void empecher(const std::string& application, const std::string& raison) override {
        // EXPECT only marks the test as failed and lets it run on, so the request is still
        // recorded and the list of demands stays complete.
        EXPECT_FALSE(tenue) << "déjà empêchée";
        tenue.emplace(application, raison);
        demandes.emplace_back("empecher");
    }
    void permettre() override {
        EXPECT_TRUE(tenue) << "rien à permettre";
        tenue.reset();
        demandes.emplace_back("permettre");
    }
    void sur_reveil(std::function<void()> r) override { reveil = std::move(r); }
};

// Players as a real desktop has them: a pause pauses a playing player, a resume plays a paused
// one. Lists are answered at once, or, with `retenir`, when the test calls repondre().
class FauxLecteurs final : public coque::LecteursMedia {
public:
    std::vector<coque::Lecteur> lecteurs;
    // Requests by player name, kept even when they change nothing, for example a pause sent to a
    // player that is not playing.
    std::vector<std::string> pauses, reprises;
    bool retenir = false;

    void lister(std::function<void(std::vector<coque::Lecteur>)> fin) override {
        // The callback is stored unanswered, which lets a test change the players between the
        // question and the answer.
        if (retenir) {
            retenues_.push_back(std::move(fin));
        } else {
            fin(lecteurs);
        }
    }
    void mettre_en_pause(const std::string& nom) override {
        pauses.push_back(nom);
        changer(nom, coque::EtatLecture::lecture, coque::EtatLecture::pause);
    }
    void reprendre(const std::string& nom) override {
        reprises.push_back(nom);
        changer(nom, coque::EtatLecture::pause, coque::EtatLecture::lecture);
    }
    // Answers the oldest held list with the players as they are now.
    void repondre() {
        ASSERT_FALSE(retenues_.empty());
        // Removed from the queue before it is called, because the callback may ask for another
        // list.
        auto fin = std::move(retenues_.front());
        retenues_.pop_front();
        fin(lecteurs);
    }
    [[nodiscard]] std::size_t retenues() const { return retenues_.size(); }
    void changer(const std::string& nom, coque::EtatLecture depuis, coque::EtatLecture vers) {
        for (auto& lecteur : lecteurs) {
            // Only a player in the expected starting state changes, so resuming one that is not
            // paused leaves it alone. A test can also call this to play the user acting on a
            // player.
            if (lecteur.nom == nom && lecteur.etat == depuis) {
                lecteur.etat = vers;
            }
        }
    }

private:
    std::deque<std::function<void(std::vector<coque::Lecteur>)>> retenues_;
};

class FauxBadge final : public coque::BadgeLanceur {
public:
    struct Publication {
        std::uint32_t compte;
        bool visible;
        friend bool operator==(const Publication&, const Publication&) = default;
    };
    void publier(std::uint32_t compte, bool visible) override {
        // Publishing and reading may happen on different threads, so readers get a copy taken
        // under the lock.
        std::lock_guard verrou(mutex_);
        publications_.push_back({compte, visible});
    }
    [[nodiscard]] std::vector<Publication> publications() const {
        std::lock_guard verrou(mutex_);
        return publications_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Publication> publications_;
};

// A whole desktop of fakes around one application, in a fresh profile folder.
struct Bureau {
    // Order matters in these members: the folder comes before `dossiers`, which takes its path,
    // and `en_vol` before `http` and `executeur`, which keep a reference to it. The application
    // comes last, since it works on all the fakes above.
    DossierTemporaire temporaire;
    DossiersDeTest dossiers{temporaire.chemin()};
    HorlogeFixe horloge{1765843200};
    FausseFenetre fenetre;
    FauxPont pont;
    FaussesNotifications notifications;
    FausseZone zone;
    FauxOuvreur ouvreur;
    FauxDemarrage demarrage;
    EnVol en_vol;
    FauxHttp http{en_vol};
    ExecuteurEssai executeur{en_vol};
    FauxProcessus processus;
    FaussesLangues langues;
    FauxInstallateur installateur;
    FausseVeille veille;
    FauxLecteurs lecteurs;
    FauxBadge badge;
    FausseConfirmation confirmation;
    std::unique_ptr<coque::Application> application;

    Bureau() { zone.en_vol = &en_vol; }
    // Nothing may still run when the application goes away.
    ~Bureau() {
        // Held requests are first ended as interrupted, then their callbacks are waited for, and
        // only then is the application destroyed. In another order a callback could reach an
        // application that is gone.
        http.arreter();
        attendre();
        application.reset();
    }
    // Runs the UI thread's events until no task, hand-off or request is left in flight.
    void attendre() { en_vol.attendre(); }

    coque::Application& creer() {
        // A second call replaces the application while keeping the same folder and fakes, much
        // like a restart on one profile; the new one is built before the old one is destroyed. The
        // icon is a single blank image of 32 x 32 pixels at four bytes each, or 4096 bytes.
        application = std::make_unique<coque::Application>(coque::Facilites{
            dossiers,
            horloge,
            fenetre,
            pont,
            notifications,
            zone,
            ouvreur,
            demarrage,
            http,
            executeur,
            processus,
            langues,
            installateur,
            veille,
            lecteurs,
            badge,
            confirmation,
            {coque::ImageIcone{32, 32, std::vector<std::uint8_t>(std::size_t{32} * 32 * 4, 0)}}});
        return *application;
    }
    std::filesystem::path fichier_reglages() const {
        // "config" here and "etat" below must match the names used by DossiersDeTest.
        return temporaire.chemin() / "config" / "reglages.json";
    }
    std::string journal() const {
        // Empty when no log has been written, so searching it simply finds nothing.
        return lire_fichier(temporaire.chemin() / "etat" / "logs" / "bureau.log");
    }
};

} // namespace essais
