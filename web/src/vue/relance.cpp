// The restart: a browser whose page no longer answers is stopped and a new one opened in its
// place, with a life of its own.
#include "vue/noyau_navigateur.hpp"

#include <asio/this_coro.hpp>
#include <spdlog/spdlog.h>

namespace ormelis::vue {

asio::awaitable<std::expected<void, std::string>> Navigateur::relancer() {
    // Once begun, the restart goes to its end even when its caller is dropped (the user leaves
    // the screen): a browser left half started would close the window.
    co_await asio::this_coro::reset_cancellation_state(asio::disable_cancellation());
    auto n = noyau_;
    if (n->ferme)
        co_return std::unexpected(std::string(texte_ferme));
    spdlog::warn("[navigateur] relance du navigateur");
    // The browser that goes: its calls fail now, and nothing it still says counts, nor how it
    // ends: we stop it.
    ++n->generation;
    n->lever_limite();
    for (auto& [id, attente] : std::exchange(n->attentes, {}))
        asio::post(n->executeur,
                   [f = std::move(attente.fin)] { f(std::unexpected(erreur_fermeture())); });
    n->arreter_navigateur();
    n->cible.clear();
    n->session.clear();
    n->cadre.clear();
    n->page_trouvee.clear();
    n->coquille_posee = false;
    n->contextes_effaces = false;

    const auto echec = [&n](const std::string& raison) {
        // Past the limit, the call that got no answer says more than the one that failed after
        // it.
        n->vie.panne("le navigateur n'a pas redémarré : " + n->vie.panne().value_or(raison));
        n->terminer(raison);
        return std::unexpected(*n->vie.panne());
    };
    if (auto lance = Noyau::lancer(n); !lance)
        co_return echec(lance.error());
    n->armer_limite();
    if (auto r = co_await Noyau::demarrer(n); !r)
        co_return echec(r.error());
    // The bindings were the old page's: the new one gets them under the same names.
    std::vector<std::string> noms;
    for (const auto& [nom, gestionnaire] : n->liaisons)
        noms.push_back(nom);
    for (auto& nom : noms) {
        json::Value p = json::Value::object();
        p["name"] = std::move(nom);
        if (auto r =
                co_await Noyau::appeler(n, "Runtime.addBinding", std::move(p), Destinataire::Page);
            !r)
            co_return echec("Runtime.addBinding : " + r.error().texte);
    }
    n->lever_limite();
    if (n->rappel_rechargement)
        n->rappel_rechargement();
    co_return std::expected<void, std::string>{};
}

} // namespace ormelis::vue
