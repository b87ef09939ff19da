// The threads of the core's tests: a count of the work in flight (tasks, hand-offs to the UI
// thread, requests) and the hand-off to the test thread's Qt event loop, the tests' UI thread.
#pragma once

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* adresse);
extern "C" void __tsan_release(void* adresse);
#endif

namespace essais {

// Qt's thread pool and event queue synchronise through futexes that ThreadSanitizer does not see
// (the system's Qt is not built with it): each hand-off through Qt says so itself.
inline char jeton_passage;
inline void passer_a_un_autre_fil() {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(&jeton_passage);
#endif
}
inline void arrivee_d_un_autre_fil() {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(&jeton_passage);
#endif
}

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
        QCoreApplication::processEvents(); // what the last task handed over, if dropped from count
    }

private:
    std::atomic<int> nombre_{0};
};

// The tests' one way to the UI thread (the test thread), from any thread.
inline void sur_fil_principal(EnVol& en_vol, std::function<void()> tache) {
    en_vol.entrer();
    passer_a_un_autre_fil();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&en_vol, tache = std::move(tache)] {
            arrivee_d_un_autre_fil();
            tache();
            en_vol.sortir();
        },
        Qt::QueuedConnection);
}

} // namespace essais
