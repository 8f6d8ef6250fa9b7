// The opening of the browser's page, at its start and at each restart: attached to, held on the
// start page, sized, its shell and the applier laid; laid again after a reload.
#include "vue/coquille.hpp"
#include "vue/messages.hpp"
#include "vue/noyau_navigateur.hpp"

#include <algorithm>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <spdlog/spdlog.h>

namespace ormelis::vue {

namespace {

using messages::membre;

} // namespace

asio::awaitable<std::expected<void, std::string>>
Navigateur::Noyau::evaluer_script(std::shared_ptr<Noyau> n, std::string script) {
    json::Value p = json::Value::object();
    p["expression"] = std::move(script);
    auto r = co_await appeler(n, "Runtime.evaluate", std::move(p), Destinataire::Page);
    if (!r)
        co_return std::unexpected(r.error().texte);
    if (const auto* exception = membre(*r, "exceptionDetails")) {
        const auto* e = membre(*exception, "exception");
        std::string t = e != nullptr ? messages::texte(*e, "description") : std::string();
        co_return std::unexpected(t.empty() ? messages::texte(*exception, "text") : t);
    }
    co_return std::expected<void, std::string>{};
}

// The shell, then the applier. Setting the document's content keeps the page's execution
// context (no reload), so this never triggers itself.
asio::awaitable<std::expected<void, std::string>>
Navigateur::Noyau::poser_coquille(std::shared_ptr<Noyau> n) {
    json::Value p = json::Value::object();
    p["frameId"] = n->cadre;
    p["html"] = html_coquille(n->configuration);
    if (auto r = co_await appeler(n, "Page.setDocumentContent", std::move(p), Destinataire::Page);
        !r)
        co_return std::unexpected("la page ne s'est pas posée : " + r.error().texte);
    n->coquille_posee = true;
    if (n->applier) {
        if (auto r = co_await evaluer_script(n, *n->applier); !r)
            co_return std::unexpected("l'applicateur ne s'est pas chargé : " + r.error());
    }
    co_return std::expected<void, std::string>{};
}

asio::awaitable<void> Navigateur::Noyau::relayer(std::shared_ptr<Noyau> n) {
    if (auto r = co_await poser_coquille(n); !r) {
        // A browser that went meanwhile is no anomaly of the page: its end says how it went.
        if (!n->ferme)
            spdlog::warn("[navigateur] {}", r.error());
        co_return;
    }
    if (n->rappel_rechargement)
        n->rappel_rechargement();
}

asio::awaitable<std::optional<json::Value>>
Navigateur::Noyau::interroger_page(std::shared_ptr<Noyau> n, std::string expression,
                                   std::function<bool(const json::Value&)> assez) {
    asio::steady_timer minuterie(n->executeur);
    for (int essai = 0; essai < 200; ++essai) {
        json::Value e = json::Value::object();
        e["expression"] = expression;
        e["returnByValue"] = true;
        auto r = co_await appeler(n, "Runtime.evaluate", std::move(e), Destinataire::Page);
        if (!r && r.error().cause == ErreurAppel::Cause::NavigateurFerme)
            co_return std::nullopt;
        const auto* resultat = r ? membre(*r, "result") : nullptr;
        const auto* valeur = resultat != nullptr ? membre(*resultat, "value") : nullptr;
        json::Value v = valeur != nullptr ? *valeur : json::Value();
        if (assez(v))
            co_return v;
        minuterie.expires_after(std::chrono::milliseconds(25));
        co_await minuterie.async_wait(asio::use_awaitable);
    }
    co_return std::nullopt;
}

// An app window opens first and navigates to its document afterwards: a shell laid before that
// document is there would be wiped by its arrival. So wait for it, briefly polling.
asio::awaitable<void> Navigateur::Noyau::attendre_page_de_depart(std::shared_ptr<Noyau> n) {
    const auto venue = co_await interroger_page(
        n,
        "location.href === '" + std::string(page_de_depart) +
            "' && document.readyState === 'complete'",
        [](const json::Value& pret) { return pret.is_boolean() && pret.get<bool>(); });
    if (!venue && !n->ferme)
        spdlog::warn("[navigateur] la page de départ n'est pas venue");
}

asio::awaitable<std::expected<void, std::string>>
Navigateur::Noyau::demarrer(std::shared_ptr<Noyau> n) {
    const auto refus = [](std::string_view etape, const ErreurAppel& e) {
        // The browser's own words, when it refused the call.
        const std::string pourquoi =
            e.cause == ErreurAppel::Cause::Protocole ? texte_du_navigateur(e.texte) : e.texte;
        return std::unexpected("le navigateur ne répond pas (" + std::string(etape) + " : " +
                               pourquoi + ")");
    };
    json::Value d = json::Value::object();
    d["discover"] = true;
    if (auto r = co_await appeler(n, "Target.setDiscoverTargets", std::move(d),
                                  Destinataire::Navigateur);
        !r)
        co_return refus("Target.setDiscoverTargets", r.error());
    if (!co_await n->attendre_page(asio::use_awaitable))
        co_return refus("page", erreur_fermeture());
    n->cible = n->page_trouvee;

    json::Value a = json::Value::object();
    a["targetId"] = n->cible;
    a["flatten"] = true;
    auto attache =
        co_await appeler(n, "Target.attachToTarget", std::move(a), Destinataire::Navigateur);
    if (!attache)
        co_return refus("Target.attachToTarget", attache.error());
    n->session = messages::texte(*attache, "sessionId");
    // Every page opened from now on is attached, held, and closed (fermer_autre_page).
    json::Value pages = json::Value::object();
    pages["type"] = "page";
    json::Value automatique = json::Value::object();
    automatique["autoAttach"] = true;
    automatique["waitForDebuggerOnStart"] = true;
    automatique["flatten"] = true;
    automatique["filter"] = json::Value::array({std::move(pages)});
    if (auto r = co_await appeler(n, "Target.setAutoAttach", std::move(automatique),
                                  Destinataire::Navigateur);
        !r)
        co_return refus("Target.setAutoAttach", r.error());

    for (const char* methode : {"Page.enable", "Runtime.enable"})
        if (auto r = co_await appeler(n, methode, json::Value::object(), Destinataire::Page); !r)
            co_return refus(methode, r.error());
    auto arbre =
        co_await appeler(n, "Page.getFrameTree", json::Value::object(), Destinataire::Page);
    if (!arbre)
        co_return refus("Page.getFrameTree", arbre.error());
    const auto* a_arbre = membre(*arbre, "frameTree");
    const auto* a_cadre = a_arbre != nullptr ? membre(*a_arbre, "frame") : nullptr;
    n->cadre = a_cadre != nullptr ? messages::texte(*a_cadre, "id") : std::string();

    co_await attendre_page_de_depart(n);
    // Whatever navigation the start made is over: only later ones are reloads. From here on,
    // every document request of the page is paused, to be refused.
    n->contextes_effaces = false;
    json::Value documents = json::Value::object();
    documents["urlPattern"] = "*";
    documents["resourceType"] = "Document";
    documents["requestStage"] = "Request";
    json::Value f = json::Value::object();
    f["patterns"] = json::Value::array({std::move(documents)});
    if (auto r = co_await appeler(n, "Fetch.enable", std::move(f), Destinataire::Page); !r)
        co_return refus("Fetch.enable", r.error());
    co_await ajuster_fenetre(n);
    auto coquille = co_await poser_coquille(n);
    // An infobar may have come meanwhile (the one about --no-sandbox, say).
    co_await ajuster_fenetre(n);
    co_return coquille;
}

} // namespace ormelis::vue
