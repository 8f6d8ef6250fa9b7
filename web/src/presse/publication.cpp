#include "presse/publication.hpp"

#include <string>

namespace ormelis::presse {

namespace {

// The print waits for a rendering complete: the measurements settled.
asio::awaitable<void> signaler_rendu(vue::Pont* pont, Convergence convergence) {
    std::string script = "document.documentElement.setAttribute('data-rendering-complete', '";
    script += convergence == Convergence::Oui ? "true" : "false";
    script += "'); return null;";
    (void)co_await pont->evaluer(std::move(script));
}

} // namespace

asio::awaitable<void> publier_pagination(vue::Pont* pont, RapportPagination rapport) {
    std::string script = "window.__ormelis = ";
    script += texte_rapport(rapport);
    script += "; return null;";
    (void)co_await pont->evaluer(std::move(script));
    co_await signaler_rendu(pont, rapport.converge ? Convergence::Oui : Convergence::Non);
}

asio::awaitable<void> publier_sans_decoupe(vue::Pont* pont) {
    // Built before the co_await, not as temporaries of it: g++ 12 may destroy the temporaries of
    // a co_await expression twice.
    const Mesures vides;
    auto r = rapport(Convergence::Oui, 0, {}, {}, vides);
    co_await publier_pagination(pont, std::move(r));
}

asio::awaitable<void> publier_abandon(vue::Pont* pont, std::uint32_t passe) {
    const Mesures vides;
    auto r = rapport(Convergence::Non, passe, {}, {}, vides);
    co_await publier_pagination(pont, std::move(r));
}

asio::awaitable<void> rendu_impossible(vue::Pont* pont) {
    co_await signaler_rendu(pont, Convergence::Non);
}

} // namespace ormelis::presse
