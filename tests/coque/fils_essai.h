// The threads of the core's tests: a count of the work in flight (tasks, hand-offs to the UI
// thread, requests), and hand-offs through Qt's thread pool and the test thread's event loop (the
// tests' UI thread).
//
// The system's Qt is not built with ThreadSanitizer: its queues synchronise through futexes the
// sanitizer cannot see. So no data of ours travels through Qt: tasks wait in queues behind
// std::mutex (which it sees), and Qt only carries a signal to take the next one; principal.cpp
// has the sanitizer ignore what Qt's own code allocates and frees.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace essais {

class EnVol {
public:
    void entrer() { nombre_.fetch_add(1, std::memory_order_acq_rel); }
    void sortir() { nombre_.fetch_sub(1, std::memory_order_acq_rel); }
    // Runs the UI thread's events until nothing is in flight; a test that never gets there fails.
    void attendre() {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (nombre_.load(std::memory_order_acquire) > 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (std::chrono::steady_clock::now() > limite) {
                ADD_FAILURE() << "travail encore en cours après 30 s";
                return;
            }
            std::this_thread::yield();
        }
    }

private:
    std::atomic<int> nombre_{0};
};

// Tasks waiting for a thread, taken one per signal.
class FileTaches {
public:
    void deposer(std::function<void()> tache) {
        std::lock_guard verrou(mutex_);
        taches_.push_back(std::move(tache));
    }
    void executer_une() {
        std::function<void()> tache;
        {
            std::lock_guard verrou(mutex_);
            tache = std::move(taches_.front());
            taches_.pop_front();
        }
        tache();
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> taches_;
};

// The tests' one way to the UI thread (the test thread), from any thread.
class FilPrincipal final : public QObject {
public:
    static FilPrincipal& instance() {
        static FilPrincipal fil; // created on the test thread by principal.cpp
        return fil;
    }
    void sur_fil_principal(EnVol& en_vol, std::function<void()> tache) {
        en_vol.entrer();
        file_.deposer([&en_vol, tache = std::move(tache)] {
            tache();
            en_vol.sortir();
        });
        // An empty event: the signal to take the next task, read by nobody.
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }

protected:
    void customEvent(QEvent*) override { file_.executer_une(); }

private:
    FileTaches file_;
};

inline void sur_fil_principal(EnVol& en_vol, std::function<void()> tache) {
    FilPrincipal::instance().sur_fil_principal(en_vol, std::move(tache));
}

// A real thread pool for the workers.
class PoolEssai {
public:
    PoolEssai() { pool_.setMaxThreadCount(2); }
    ~PoolEssai() { pool_.waitForDone(); }
    void lancer(EnVol& en_vol, std::function<void()> tache) {
        en_vol.entrer();
        file_.deposer([&en_vol, tache = std::move(tache)] {
            tache();
            en_vol.sortir();
        });
        pool_.start([this] { file_.executer_une(); });
    }

private:
    FileTaches file_;
    QThreadPool pool_;
};

} // namespace essais
