// A value behind its own lock, which never leaves this class. `lire` and `ecrire` hold it for a
// copy; `modifier` and `consulter` run a function under it. What may run under it is said once,
// in etat_coque.h.
#pragma once

#include <mutex>
#include <utility>

namespace coque {

template <typename T> class Verrouille {
public:
    Verrouille() = default;
    explicit Verrouille(T valeur) : valeur_(std::move(valeur)) {}

    [[nodiscard]] T lire() const {
        std::lock_guard verrou(mutex_);
        return valeur_;
    }
    void ecrire(T valeur) {
        std::lock_guard verrou(mutex_);
        valeur_ = std::move(valeur);
    }
    // Runs `f` on the value under the lock and returns what `f` returns. `f` must not take
    // another lock of the shared state, except where the documented order allows it.
    template <typename F> decltype(auto) modifier(F&& f) {
        std::lock_guard verrou(mutex_);
        return std::forward<F>(f)(valeur_);
    }
    template <typename F> decltype(auto) consulter(F&& f) const {
        std::lock_guard verrou(mutex_);
        return std::forward<F>(f)(std::as_const(valeur_));
    }

private:
    mutable std::mutex mutex_;
    T valeur_{};
};

} // namespace coque
