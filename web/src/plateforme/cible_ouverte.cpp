#include "plateforme/cible_ouverte.hpp"

#include <mutex>
#include <utility>

namespace ormelis::plateforme {

namespace {

// The lock is held only to store or copy one value; nothing waits while holding it.
struct Emplacement {
    std::mutex verrou;
    std::optional<Cible> cible;
};

Emplacement& cible_ouverte() {
    static Emplacement emplacement;
    return emplacement;
}

} // namespace

void poser_cible(std::optional<Cible> cible) {
    auto& e = cible_ouverte();
    std::optional<Cible> ancienne;
    {
        std::lock_guard verrou(e.verrou);
        ancienne = std::exchange(e.cible, std::move(cible));
    }
}

std::optional<Cible> lire_cible() {
    auto& e = cible_ouverte();
    std::lock_guard verrou(e.verrou);
    return e.cible;
}

} // namespace ormelis::plateforme
