// The Navigateur's public face and its calls; what the browser says is handled in pompe.cpp, its
// opening in ouverture.cpp, its restart in relance.cpp.
#include "vue/navigateur.hpp"

#include "systeme/memoire.hpp"
#include "vue/noyau_navigateur.hpp"

#include "json/sink.hpp"
#include <asio/execution/outstanding_work.hpp>
#include <asio/prefer.hpp>
#include <asio/use_awaitable.hpp>
#include <spdlog/spdlog.h>

namespace ormelis::vue {

// Sends one call and keeps fin in attentes under the call's id until the answer with that id is
// handled. On a closed core, or one with no transport, fin is posted with the closure error
// instead of being called here, so the caller never sees its completion run inside this call.
void Navigateur::Noyau::transmettre(std::string_view methode, json::Value parametres,
                                    Destinataire destinataire, std::function<void(Reponse)> fin) {
    if (ferme || !transport) {
        asio::post(executeur, [f = std::move(fin)] { f(std::unexpected(erreur_fermeture())); });
        return;
    }
    // Each message takes the next id, whether it goes to the page or to another session, so every
    // waiting call has a key of its own.
    const auto id = prochain_id++;
    json::Value message = json::Value::object();
    message["id"] = id;
    message["method"] = methode;
    message["params"] = std::move(parametres);
    // Only calls to the page carry the page's session id; a message without one goes to the
    // browser as a whole.
    if (destinataire == Destinataire::Page)
        message["sessionId"] = session;
    dernier_appel = methode;
    // The waiting entry goes in before the write, so an answer that comes back at once finds it,
    // and so does the reader when it fails the waiting calls.
    attentes.emplace(id, Attente{std::string(methode), std::move(fin)});
    // A failed write means the browser is gone; the reader sees the end and fails the waiting
    // calls, this one included.
    (void)transport->envoyer(json::write_compact(message));
}

// Sends to another session with no one waiting for the result. An entry with an empty completion
// is still kept, so the answer is matched by its id and dropped. On a closed core nothing is sent
// and nothing is said.
void Navigateur::Noyau::envoyer_a(const std::string& session_autre, std::string_view methode,
                                  json::Value parametres) {
    if (ferme || !transport)
        return;
    json::Value message = json::Value::object();
    const auto id = prochain_id++;
    message["id"] = id;
    message["method"] = methode;
    message["params"] = std::move(parametres);
    message["sessionId"] = session_autre;
    dernier_appel = methode;
    attentes.emplace(id, Attente{std::string(methode), [](const Reponse&) {}});
    (void)transport->envoyer(json::write_compact(message));
}

// Takes a waiting call out and fails it with Annule; an answer that comes later finds no entry. An
// id that was already answered or cancelled does nothing. The completion is posted, so it runs
// after the current handler.
void Navigateur::Noyau::annuler(std::int64_t id) {
    const auto it = attentes.find(id);
    if (it == attentes.end())
        return;
    auto fin = std::move(it->second.fin);
    attentes.erase(it);
    asio::post(executeur, [f = std::move(fin)] {
        f(std::unexpected(ErreurAppel{ErreurAppel::Cause::Annule, "appel annulé"}));
    });
}

// Takes the core by shared_ptr, so the coroutine frame keeps the core alive while it waits, even
// if the Navigateur is destroyed meanwhile.
asio::awaitable<Reponse> Navigateur::Noyau::appeler(std::shared_ptr<Noyau> n, std::string methode,
                                                    json::Value parametres,
                                                    Destinataire destinataire) {
    co_return co_await n->appel(std::move(methode), std::move(parametres), destinataire,
                                asio::use_awaitable);
}

std::unique_ptr<Navigateur> Navigateur::creer(asio::any_io_executor executeur,
                                              std::unique_ptr<ProcessusNavigateur> processus,
                                              ConfigurationFenetre configuration,
                                              std::optional<Delai> limite) {
    // The core is shared so that coroutines and posted handlers can hold it past the life of the
    // Navigateur that owns it.
    auto n = std::make_shared<Noyau>(std::move(executeur), std::move(processus),
                                     std::move(configuration));
    n->limite = std::move(limite);
    return std::unique_ptr<Navigateur>(new Navigateur(std::move(n)));
}

asio::awaitable<std::expected<void, std::string>> Navigateur::demarrer() {
    auto n = noyau_;
    // Runs only once, on a fresh navigator: with a transport already in place, or once closed, it
    // fails with texte_ferme.
    if (n->transport || n->ferme)
        co_return std::unexpected(std::string(texte_ferme));
    // Tracked outstanding work keeps the executor's run loop from returning for lack of work while
    // the browser is in use.
    n->travail = asio::prefer(n->executeur, asio::execution::outstanding_work.tracked);
    if (auto lance = Noyau::lancer(n); !lance) {
        n->terminer("le navigateur n'a pas démarré");
        co_return std::unexpected(lance.error());
    }
    // The limit is armed after the launch and before Noyau::demarrer, so it covers every call the
    // opening makes.
    n->armer_limite();
    // Past the limit, the call that got no answer says more than the one that failed after it.
    if (auto r = co_await Noyau::demarrer(n); !r)
        co_return std::unexpected(n->vie.panne().value_or(r.error()));
    co_return std::expected<void, std::string>{};
}

asio::awaitable<std::expected<std::unique_ptr<Navigateur>, std::string>>
Navigateur::ouvrir(asio::any_io_executor executeur, std::unique_ptr<ProcessusNavigateur> processus,
                   ConfigurationFenetre configuration, std::optional<Delai> limite) {
    // From here on, the Navigateur's destructor stops the browser on every path.
    auto navigateur = creer(std::move(executeur), std::move(processus), std::move(configuration),
                            std::move(limite));
    // On failure, navigateur goes out of scope here, and its destructor closes the core and stops
    // the process.
    if (auto r = co_await navigateur->demarrer(); !r)
        co_return std::unexpected(r.error());
    co_return navigateur;
}

Navigateur::~Navigateur() {
    // Dropping a Navigateur always runs fermer, so its browser process is stopped with it.
    fermer();
}

void Navigateur::fermer() {
    // The owner is the one closing: it needs no word of it.
    noyau_->rappel_fermeture = nullptr;
    noyau_->rappel_depart = nullptr;
    noyau_->rappel_fait = nullptr;
    noyau_->terminer("fermeture demandée");
    // The browser process is stopped after terminer, which has the closure's reason.
    noyau_->arreter_navigateur();
}

asio::awaitable<Reponse> Navigateur::appeler(std::string methode, json::Value parametres) {
    // The core's coroutine is returned as it is; its frame holds a copy of noyau_, not this
    // Navigateur.
    return Noyau::appeler(noyau_, std::move(methode), std::move(parametres), Destinataire::Page);
}

// The method is copied into the completion because the string_view may not outlive the call. Only
// an error the browser answers with is logged, under that method's name; a closure or a
// cancellation stays silent.
void Navigateur::envoyer(std::string_view methode, json::Value parametres) {
    noyau_->transmettre(methode, std::move(parametres), Destinataire::Page,
                        [m = std::string(methode)](const Reponse& r) {
                            if (!r && r.error().cause == ErreurAppel::Cause::Protocole)
                                spdlog::warn("[navigateur] {} : {}", m, r.error().texte);
                        });
}

asio::awaitable<std::expected<void, std::string>> Navigateur::poser_applier(std::string script) {
    auto n = noyau_;
    // The script is kept in the core in any case; it is evaluated now only once the shell is in
    // place, and before that the call succeeds without running it.
    n->applier = std::move(script);
    if (!n->coquille_posee)
        co_return std::expected<void, std::string>{};
    co_return co_await Noyau::evaluer_script(n, *n->applier);
}

asio::awaitable<std::expected<void, std::string>>
Navigateur::ajouter_liaison(std::string nom, std::function<void(std::string_view)> gestionnaire) {
    auto n = noyau_;
    // The handler is registered before the browser is asked for the binding, so a call from the
    // page right after the answer finds it; a name that is bound again gets its handler replaced.
    n->liaisons[nom] = std::move(gestionnaire);
    json::Value p = json::Value::object();
    p["name"] = std::move(nom);
    if (auto r = co_await Noyau::appeler(n, "Runtime.addBinding", std::move(p), Destinataire::Page);
        !r)
        co_return std::unexpected(r.error().texte);
    co_return std::expected<void, std::string>{};
}

void Navigateur::sur_rechargement(std::function<void()> rappel) {
    noyau_->rappel_rechargement = std::move(rappel);
}

void Navigateur::sur_fermeture(std::function<void()> rappel) {
    noyau_->rappel_fermeture = std::move(rappel);
    // Registering on a core that is already closed still fires the callback once, posted rather
    // than called inside this call.
    if (noyau_->ferme && noyau_->rappel_fermeture)
        asio::post(noyau_->executeur, [r = noyau_->rappel_fermeture] { r(); });
}

void Navigateur::sur_depart(std::function<void()> rappel) {
    noyau_->rappel_depart = std::move(rappel);
    // Same as sur_fermeture, for a channel the browser has already closed.
    if (noyau_->vie.canal() == Canal::FermeParLeNavigateur && noyau_->rappel_depart)
        asio::post(noyau_->executeur, [r = noyau_->rappel_depart] { r(); });
}

void Navigateur::sur_fait(std::function<void()> rappel) {
    noyau_->rappel_fait = std::move(rappel);
}

void Navigateur::liberer_la_memoire(std::function<void()> rendre) {
    // Runs in a posted handler that holds the core only weakly: a Navigateur closed or destroyed
    // before it runs gets no request, and rendre is then called only once, up front.
    asio::post(noyau_->executeur,
               [faible = std::weak_ptr<Noyau>(noyau_), rendre = std::move(rendre)]() mutable {
                   // What the handler before this one let go of is free already.
                   if (rendre)
                       rendre();
                   auto n = faible.lock();
                   if (!n || n->ferme)
                       return;
                   // Builds a completion that logs only errors the browser answered with; closure
                   // and cancellation are ignored.
                   const auto signaler = [](std::string_view methode) {
                       return [methode](const Reponse& r) {
                           if (!r && r.error().cause == ErreurAppel::Cause::Protocole)
                               spdlog::warn("[navigateur] {} : {}", methode, r.error().texte);
                       };
                   };
                   // A full collection of the page's script and DOM heaps frees the nodes; the
                   // allocators keep the pages they stood on, and the renderer its caches, until
                   // memory runs short: saying that it does has every process of the browser give
                   // them back. Both go at once: the collection of a large page takes seconds, and
                   // the browser's other processes need not wait for it.
                   n->transmettre("HeapProfiler.collectGarbage", json::Value::object(),
                                  Destinataire::Page, signaler("HeapProfiler.collectGarbage"));
                   json::Value pression = json::Value::object();
                   pression["level"] = "critical";
                   // rendre moves into this completion, so on an open core it is called a second
                   // time when this call ends, whatever the outcome, an error included.
                   n->transmettre("Memory.simulatePressureNotification", std::move(pression),
                                  Destinataire::Page,
                                  [signaler, rendre = std::move(rendre)](const Reponse& r) {
                                      signaler("Memory.simulatePressureNotification")(r);
                                      // The answers that came meanwhile have been freed too.
                                      if (rendre)
                                          rendre();
                                  });
               });
}

bool Navigateur::ferme() const {
    return noyau_->ferme;
}

std::optional<std::string> Navigateur::panne() const {
    return noyau_->vie.panne();
}

const VieNavigateur& Navigateur::vie() const {
    return noyau_->vie;
}

void Navigateur::lever_la_limite() {
    // Cancels the time limit armed in demarrer, then records in vie that the window is open.
    noyau_->lever_limite();
    noyau_->vie.fenetre_ouverte();
}

std::size_t Navigateur::pages_fermees() const {
    // Counts the entries of pages_fermees as they stand now.
    return noyau_->pages_fermees.size();
}

std::optional<std::uint64_t> Navigateur::memoire() const {
    const auto groupe = noyau_->processus->groupe();
    // With no process group known for the browser there is no figure; otherwise the figure is what
    // systeme::memoire_du_groupe reads for the whole group.
    if (!groupe)
        return std::nullopt;
    return systeme::memoire_du_groupe(*groupe);
}

} // namespace ormelis::vue
