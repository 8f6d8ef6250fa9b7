#include "vue/navigateur.hpp"

#include "systeme/memoire.hpp"
#include "vue/coquille.hpp"
#include "vue/messages.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include <algorithm>
#include <asio/associated_cancellation_slot.hpp>
#include <asio/async_result.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <spdlog/spdlog.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ormelis::vue {

namespace {

constexpr std::string_view texte_ferme = "le navigateur est fermé";

ErreurAppel erreur_fermeture() {
    return ErreurAppel{ErreurAppel::Cause::NavigateurFerme, std::string(texte_ferme)};
}

using messages::membre;

// Whom a command goes to: the browser itself, or the page's session.
enum class Destinataire : std::uint8_t { Navigateur, Page };

// A call sent and not answered yet: its method, named when the browser lets it wait too long.
struct Attente {
    std::string methode;
    std::function<void(Reponse)> fin;
};

// How many unreadable messages are logged one by one; the rest are counted, and the count is
// logged once at the end. A browser that writes nothing but junk must not flood the log.
constexpr std::size_t illisibles_signales = 3;

// "60 s", or "250 ms" for a limit that is no whole number of seconds.
std::string texte_duree(std::chrono::milliseconds duree) {
    if (duree.count() % 1000 == 0)
        return std::to_string(duree.count() / 1000) + " s";
    return std::to_string(duree.count()) + " ms";
}

// A timer of the executor that calls `echue` once `duree` has passed; the timer dropped, its wait
// ends aborted and nothing is called.
std::shared_ptr<void> minuterie(const asio::any_io_executor& executeur,
                                std::chrono::milliseconds duree, std::function<void()> echue) {
    auto t = std::make_shared<asio::steady_timer>(executeur, duree);
    t->async_wait([echue = std::move(echue)](const std::error_code& erreur) {
        if (!erreur)
            echue();
    });
    return t;
}

} // namespace

struct Navigateur::Noyau : std::enable_shared_from_this<Noyau> {
    Noyau(asio::any_io_executor e, std::unique_ptr<ProcessusNavigateur> p, ConfigurationFenetre c)
        : executeur(std::move(e)), processus(std::move(p)), configuration(std::move(c)) {}

    asio::any_io_executor executeur;
    // Outstanding work on the executor while the browser lives: its answers and events come from
    // another thread, so nothing else would keep the caller's io_context.run() going.
    asio::any_io_executor travail;
    std::unique_ptr<ProcessusNavigateur> processus;
    std::unique_ptr<Transport> transport;
    ConfigurationFenetre configuration;

    std::int64_t prochain_id = 1;
    std::unordered_map<std::int64_t, Attente> attentes;
    // The last call sent, named when none waits as the limit passes.
    std::string dernier_appel;

    std::string cible;   // the page's target id
    std::string session; // the page's flat session id
    std::string cadre;   // the page's main frame id
    std::optional<std::string> applier;
    std::unordered_map<std::string, std::function<void(std::string_view)>> liaisons;
    std::function<void()> rappel_rechargement;
    std::function<void()> rappel_fermeture;

    bool ferme = false;
    // Why the browser failed the Navigateur, when it did (its page crashed, it did not answer in
    // time, it did not start again); nothing for a window that was closed or a browser that quit.
    std::optional<std::string> panne;
    // Its page went first (the window was closed) when it ended.
    bool page_fermee = false;
    // The limit on the browser's first answers, from each start; and its timer while it runs.
    std::optional<LimiteReponses> limite;
    // Dropped, the count stops.
    std::shared_ptr<void> minuterie_limite;
    std::size_t illisibles = 0;
    // Raised at each restart: what the browser before it still says, and its end, are ignored.
    std::uint64_t generation = 0;
    bool coquille_posee = false;
    // Runtime.executionContextsCleared seen: the next default context is a reloaded page.
    bool contextes_effaces = false;

    // The first page target, and who waits for it (false: the browser went first).
    std::string page_trouvee;
    std::vector<std::function<void(bool)>> attentes_page;
    // The other pages, closed as soon as they appear (each is announced twice).
    std::unordered_set<std::string> pages_fermees;

    // Sends one command; `fin` gets its answer on the main thread. For the page, the command
    // goes to the page's session. The parameters are moved into the message: an edit
    // batch or a measuring script may weigh tens of megabytes.
    void transmettre(std::string_view methode, json::Value parametres, Destinataire destinataire,
                     std::function<void(Reponse)> fin) {
        if (ferme) {
            asio::post(executeur, [f = std::move(fin)] { f(std::unexpected(erreur_fermeture())); });
            return;
        }
        const auto id = prochain_id++;
        json::Value message = json::Value::object();
        message["id"] = id;
        message["method"] = methode;
        message["params"] = std::move(parametres);
        if (destinataire == Destinataire::Page)
            message["sessionId"] = session;
        dernier_appel = methode;
        attentes.emplace(id, Attente{std::string(methode), std::move(fin)});
        // A failed write means the browser is gone; the reader sees the end and fails the
        // waiting calls, this one included.
        (void)transport->envoyer(json::write_compact(message));
    }

    // A command to another page's session, whose answer nobody awaits.
    void envoyer_a(const std::string& session_autre, std::string_view methode,
                   json::Value parametres) {
        if (ferme)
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

    // Cancels a waiting call: it completes later, outside the canceller's own code.
    void annuler(std::int64_t id) {
        const auto it = attentes.find(id);
        if (it == attentes.end())
            return;
        auto fin = std::move(it->second.fin);
        attentes.erase(it);
        asio::post(executeur, [f = std::move(fin)] {
            f(std::unexpected(ErreurAppel{ErreurAppel::Cause::Annule, "appel annulé"}));
        });
    }

    template <class CompletionToken>
    auto appel(std::string methode, json::Value parametres, Destinataire destinataire,
               CompletionToken&& jeton) {
        return asio::async_initiate<CompletionToken, void(Reponse)>(
            [this, methode = std::move(methode), parametres = std::move(parametres),
             destinataire](auto gestionnaire) mutable {
                using Gestionnaire = decltype(gestionnaire);
                auto partage = std::make_shared<Gestionnaire>(std::move(gestionnaire));
                const auto id = prochain_id;
                auto slot = asio::get_associated_cancellation_slot(*partage);
                if (!ferme && slot.is_connected())
                    slot.assign([faible = weak_from_this(), id](asio::cancellation_type) {
                        if (auto n = faible.lock())
                            n->annuler(id);
                    });
                transmettre(methode, std::move(parametres), destinataire, [partage](Reponse r) {
                    auto s = asio::get_associated_cancellation_slot(*partage);
                    if (s.is_connected())
                        s.clear();
                    auto g = std::move(*partage);
                    std::move(g)(std::move(r));
                });
            },
            jeton);
    }

    void recevoir(const std::string& texte) {
        // A handler resumed below may drop the last Navigateur handle.
        const auto garde = shared_from_this();
        auto lu = json::parse(texte);
        if (!lu) {
            ++illisibles;
            if (illisibles <= illisibles_signales)
                spdlog::warn("[navigateur] message illisible : {}", lu.error().to_string());
            if (illisibles == illisibles_signales + 1)
                spdlog::warn("[navigateur] d'autres messages illisibles : comptés, le compte sera "
                             "donné à la fin");
            return;
        }
        const json::Value& m = *lu;
        if (const auto* id = membre(m, "id"); id != nullptr && id->is_number_integer()) {
            const auto it = attentes.find(id->get<std::int64_t>());
            if (it == attentes.end())
                return; // a cancelled call's late answer
            auto fin = std::move(it->second.fin);
            attentes.erase(it);
            if (const auto* erreur = membre(m, "error")) {
                std::string t = messages::texte(*erreur, "message");
                if (const auto* code = membre(*erreur, "code"); code && code->is_number_integer())
                    t += " (" + std::to_string(code->get<std::int64_t>()) + ")";
                fin(std::unexpected(ErreurAppel{ErreurAppel::Cause::Protocole, std::move(t)}));
            } else {
                const auto* resultat = membre(m, "result");
                fin(resultat != nullptr ? *resultat : json::Value::object());
            }
            return;
        }
        const auto methode = messages::texte(m, "method");
        static const json::Value vide = json::Value::object();
        const auto* p = membre(m, "params");
        evenement(methode, p != nullptr ? *p : vide, messages::texte(m, "sessionId"));
    }

    void evenement(const std::string& methode, const json::Value& p, const std::string& de) {
        if (methode == "Target.targetCreated") {
            const auto* info = membre(p, "targetInfo");
            if (info != nullptr && messages::texte(*info, "type") == "page") {
                if (page_trouvee.empty()) {
                    page_trouvee = messages::texte(*info, "targetId");
                    for (auto& a : std::exchange(attentes_page, {}))
                        a(true);
                } else {
                    fermer_autre_page(messages::texte(*info, "targetId"));
                }
            }
        } else if (methode == "Target.attachedToTarget" && de.empty()) {
            // Our own page is announced too, when we attach to it.
            const auto* info = membre(p, "targetInfo");
            const auto* partage = info != nullptr ? membre(*info, "canAccessOpener") : nullptr;
            if (info != nullptr && messages::texte(*info, "type") == "page")
                fermer_autre_page(messages::texte(*info, "targetId"),
                                  partage != nullptr && partage->is_boolean() &&
                                          partage->get<bool>()
                                      ? messages::texte(p, "sessionId")
                                      : std::string());
        } else if (methode == "Target.targetDestroyed") {
            if (!cible.empty() && messages::texte(p, "targetId") == cible)
                fenetre_fermee("la page est détruite");
        } else if (methode == "Target.detachedFromTarget") {
            if (!session.empty() && messages::texte(p, "sessionId") == session)
                fenetre_fermee("la page est détachée");
        } else if (methode == "Target.targetCrashed") {
            // A page that runs out of memory dies with its calls unanswered: they fail now
            // instead of waiting for ever.
            if (!cible.empty() && messages::texte(p, "targetId") == cible)
                page_tombee();
        } else if (de.empty() || de != session) {
            return;
        } else if (methode == "Runtime.bindingCalled") {
            const auto it = liaisons.find(messages::texte(p, "name"));
            if (it != liaisons.end()) {
                auto gestionnaire = it->second; // the handler may replace the binding
                gestionnaire(messages::texte(p, "payload"));
            }
        } else if (methode == "Fetch.requestPaused") {
            refuser_navigation(p);
        } else if (methode == "Runtime.executionContextsCleared") {
            contextes_effaces = true;
        } else if (methode == "Runtime.executionContextCreated") {
            const auto* contexte = membre(p, "context");
            const auto* aux = contexte != nullptr ? membre(*contexte, "auxData") : nullptr;
            const auto* defaut = aux != nullptr ? membre(*aux, "isDefault") : nullptr;
            if (contextes_effaces && coquille_posee && defaut != nullptr && defaut->is_boolean() &&
                defaut->get<bool>() && messages::texte(*aux, "frameId") == cadre) {
                contextes_effaces = false;
                asio::co_spawn(executeur, relayer(shared_from_this()), asio::detached);
            }
        } else if (methode == "Inspector.targetCrashed") {
            page_tombee();
        } else if (methode == "Inspector.detached") {
            // "target_closed" when the window closes; any other reason leaves the window without
            // its page (the renderer gone, say).
            const auto raison = messages::texte(p, "reason");
            if (raison == "target_closed") {
                fenetre_fermee("inspecteur détaché : " + raison);
            } else {
                if (!ferme)
                    panne = "la page du navigateur s'est détachée (" + raison + ")";
                terminer("inspecteur détaché : " + raison);
            }
        }
    }

    // The window shows one page. Another one comes only from the page's content (a link's
    // target that slipped through, say): it is closed as soon as it is announced. The automatic
    // attachment announces it held, with its `session`. A page opened by the window's own (it
    // can reach its opener) shares its process, and held it holds the window's page too: it is
    // let go, every request of its own paused for good first (Fetch.enable, never answered), so
    // that it loads nothing before it is gone.
    void fermer_autre_page(const std::string& id, const std::string& session_autre = {}) {
        if (cible.empty() || id.empty() || id == cible)
            return;
        if (!session_autre.empty()) {
            json::Value tout = json::Value::object();
            tout["urlPattern"] = "*";
            json::Value f = json::Value::object();
            f["patterns"] = json::Value::array({std::move(tout)});
            envoyer_a(session_autre, "Fetch.enable", std::move(f));
            envoyer_a(session_autre, "Runtime.runIfWaitingForDebugger", json::Value::object());
        }
        if (!pages_fermees.insert(id).second)
            return;
        spdlog::warn("[navigateur] une autre page s'est ouverte : elle est fermée");
        json::Value c = json::Value::object();
        c["targetId"] = id;
        transmettre("Target.closeTarget", std::move(c), Destinataire::Navigateur,
                    [](const Reponse& r) {
                        if (!r && r.error().cause == ErreurAppel::Cause::Protocole)
                            spdlog::warn("[navigateur] Target.closeTarget : {}", r.error().texte);
                    });
    }

    // The page never loads another document: the shell is laid with Page.setDocumentContent,
    // which loads nothing, so every document request that the page makes (a refresh tag, a
    // form, a link) is one to refuse. "Aborted" leaves the page as it was, where another reason
    // would show the browser's error page in its place.
    void refuser_navigation(const json::Value& p) {
        spdlog::debug("[navigateur] navigation refusée : {}", [&] {
            const auto* requete = membre(p, "request");
            return requete != nullptr ? messages::texte(*requete, "url") : std::string();
        }());
        json::Value refus = json::Value::object();
        refus["requestId"] = messages::texte(p, "requestId");
        refus["errorReason"] = "Aborted";
        transmettre("Fetch.failRequest", std::move(refus), Destinataire::Page,
                    [](const Reponse& r) {
                        if (!r && r.error().cause == ErreurAppel::Cause::Protocole)
                            spdlog::warn("[navigateur] Fetch.failRequest : {}", r.error().texte);
                    });
    }

    // The page went first: the window was closed, as a user closes it.
    void fenetre_fermee(std::string_view raison) {
        if (!ferme)
            page_fermee = true;
        terminer(raison);
    }

    void page_tombee() {
        if (!ferme)
            panne = "la page du navigateur s'est arrêtée (mémoire épuisée ?)";
        terminer("la page s'est arrêtée");
    }

    // The window is closed or the browser is gone: every waiting call fails, once.
    void terminer(std::string_view raison) {
        if (ferme)
            return;
        spdlog::debug("[navigateur] fin : {}", raison);
        ferme = true;
        lever_limite();
        if (illisibles > illisibles_signales)
            spdlog::warn("[navigateur] {} messages illisibles en tout", illisibles);
        for (auto& [id, attente] : std::exchange(attentes, {}))
            asio::post(executeur,
                       [f = std::move(attente.fin)] { f(std::unexpected(erreur_fermeture())); });
        for (auto& a : std::exchange(attentes_page, {}))
            asio::post(executeur, [f = std::move(a)] { f(false); });
        if (rappel_fermeture)
            asio::post(executeur, [r = rappel_fermeture] { r(); });
        travail = asio::any_io_executor();
    }

    // From each start of the browser: past the limit, a browser that has not answered all of
    // its first calls is taken for one that does not answer. Messages it sends that are no
    // answer (junk, events) do not hold the limit back.
    void armer_limite() {
        lever_limite();
        if (!limite)
            return;
        // The count may run out on any thread: what follows is done on the executor, and only
        // while this very count is armed.
        auto echue = [faible = weak_from_this(), generation = generation, executeur = executeur] {
            asio::post(executeur, [faible, generation] {
                auto n = faible.lock();
                if (!n || n->generation != generation || n->ferme || !n->minuterie_limite)
                    return;
                n->limite_depassee();
            });
        };
        minuterie_limite = limite->armer ? limite->armer(limite->duree, std::move(echue))
                                         : minuterie(executeur, limite->duree, std::move(echue));
    }

    void lever_limite() { minuterie_limite.reset(); }

    // The call named is the one that has waited longest; while the page is awaited, the call
    // that announces it; between two calls, the last one sent.
    void limite_depassee() {
        std::string appel = dernier_appel;
        if (!attentes.empty())
            appel = std::ranges::min_element(attentes, {}, [](const auto& a) {
                        return a.first;
                    })->second.methode;
        else if (!attentes_page.empty())
            appel = "Target.setDiscoverTargets";
        panne = "le navigateur ne répond pas (" + appel + " : aucune réponse en " +
                texte_duree(limite->duree) + ")";
        terminer("pas de réponse dans le délai");
    }

    template <class CompletionToken>
    auto attendre_page(CompletionToken&& jeton) {
        return asio::async_initiate<CompletionToken, void(bool)>(
            [this](auto gestionnaire) {
                auto partage = std::make_shared<decltype(gestionnaire)>(std::move(gestionnaire));
                auto fin = [partage](bool trouvee) {
                    auto g = std::move(*partage);
                    std::move(g)(trouvee);
                };
                if (!page_trouvee.empty() || ferme)
                    asio::post(executeur, [fin, t = !page_trouvee.empty()] { fin(t); });
                else
                    attentes_page.emplace_back(std::move(fin));
            },
            jeton);
    }

    static asio::awaitable<Reponse> appeler(std::shared_ptr<Noyau> n, std::string methode,
                                            json::Value parametres, Destinataire destinataire) {
        co_return co_await n->appel(std::move(methode), std::move(parametres), destinataire,
                                    asio::use_awaitable);
    }

    static asio::awaitable<std::expected<void, std::string>>
    evaluer_script(std::shared_ptr<Noyau> n, std::string script) {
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
    static asio::awaitable<std::expected<void, std::string>>
    poser_coquille(std::shared_ptr<Noyau> n) {
        json::Value p = json::Value::object();
        p["frameId"] = n->cadre;
        p["html"] = html_coquille(n->configuration);
        if (auto r =
                co_await appeler(n, "Page.setDocumentContent", std::move(p), Destinataire::Page);
            !r)
            co_return std::unexpected("la page ne s'est pas posée : " + r.error().texte);
        n->coquille_posee = true;
        if (n->applier) {
            if (auto r = co_await evaluer_script(n, *n->applier); !r)
                co_return std::unexpected("l'applicateur ne s'est pas chargé : " + r.error());
        }
        co_return std::expected<void, std::string>{};
    }

    static asio::awaitable<void> relayer(std::shared_ptr<Noyau> n) {
        if (auto r = co_await poser_coquille(n); !r) {
            spdlog::warn("[navigateur] {}", r.error());
            co_return;
        }
        if (n->rappel_rechargement)
            n->rappel_rechargement();
    }

    // Chromium's --window-size is the outer size: measure what the frame takes (and an
    // infobar, when there is one) and resize so the page itself gets the configured size.
    static asio::awaitable<void> ajuster_fenetre(std::shared_ptr<Noyau> n) {
        json::Value e = json::Value::object();
        e["expression"] = "[innerWidth, innerHeight, outerWidth, outerHeight]";
        e["returnByValue"] = true;
        auto tailles = co_await appeler(n, "Runtime.evaluate", std::move(e), Destinataire::Page);
        const auto* resultat = tailles ? membre(*tailles, "result") : nullptr;
        const auto* t = resultat != nullptr ? membre(*resultat, "value") : nullptr;
        if (t == nullptr || !t->is_array() || t->size() != 4 ||
            !std::ranges::all_of(*t, [](const json::Value& x) { return x.is_number(); })) {
            spdlog::warn("[navigateur] taille de la fenêtre inconnue");
            co_return;
        }
        const auto v = [&](std::size_t i) {
            return static_cast<std::int64_t>((*t)[i].get<double>());
        };
        if (v(0) == n->configuration.largeur && v(1) == n->configuration.hauteur)
            co_return;
        json::Value c = json::Value::object();
        c["targetId"] = n->cible;
        auto fenetre = co_await appeler(n, "Browser.getWindowForTarget", std::move(c),
                                        Destinataire::Navigateur);
        const auto* id = fenetre ? membre(*fenetre, "windowId") : nullptr;
        if (id == nullptr) {
            spdlog::warn("[navigateur] fenêtre introuvable");
            co_return;
        }
        json::Value bornes = json::Value::object();
        bornes["width"] = n->configuration.largeur + v(2) - v(0);
        bornes["height"] = n->configuration.hauteur + v(3) - v(1);
        json::Value p = json::Value::object();
        p["windowId"] = *id;
        p["bounds"] = std::move(bornes);
        if (auto r = co_await appeler(n, "Browser.setWindowBounds", std::move(p),
                                      Destinataire::Navigateur);
            !r)
            spdlog::warn("[navigateur] fenêtre non redimensionnée : {}", r.error().texte);
    }

    // An app window opens first and navigates to its document afterwards: a shell laid before
    // that document is there would be wiped by its arrival. So wait for it, briefly polling.
    static asio::awaitable<void> attendre_page_de_depart(std::shared_ptr<Noyau> n) {
        const std::string question = "location.href === '" + std::string(page_de_depart) +
                                     "' && document.readyState === 'complete'";
        asio::steady_timer minuterie(n->executeur);
        for (int essai = 0; essai < 200; ++essai) {
            json::Value e = json::Value::object();
            e["expression"] = question;
            e["returnByValue"] = true;
            auto r = co_await appeler(n, "Runtime.evaluate", std::move(e), Destinataire::Page);
            if (!r && r.error().cause == ErreurAppel::Cause::NavigateurFerme)
                co_return;
            const auto* resultat = r ? membre(*r, "result") : nullptr;
            const auto* pret = resultat != nullptr ? membre(*resultat, "value") : nullptr;
            if (pret != nullptr && pret->is_boolean() && pret->get<bool>())
                co_return;
            minuterie.expires_after(std::chrono::milliseconds(25));
            co_await minuterie.async_wait(asio::use_awaitable);
        }
        spdlog::warn("[navigateur] la page de départ n'est pas venue");
    }

    // Starts the browser process and reads what it says, for this generation only.
    static std::expected<void, std::string> lancer(const std::shared_ptr<Noyau>& n) {
        auto transport = n->processus->lancer();
        if (!transport)
            return std::unexpected(transport.error());
        n->transport = std::move(*transport);
        std::weak_ptr<Noyau> faible = n;
        const auto generation = n->generation;
        const auto executeur = n->executeur;
        n->transport->demarrer(Recepteur{
            .message =
                [executeur, faible, generation](std::string message) {
                    asio::post(executeur, [faible, generation, m = std::move(message)] {
                        if (auto noyau = faible.lock(); noyau && noyau->generation == generation)
                            noyau->recevoir(m);
                    });
                },
            .fin =
                [executeur, faible, generation] {
                    asio::post(executeur, [faible, generation] {
                        if (auto noyau = faible.lock(); noyau && noyau->generation == generation)
                            noyau->terminer("le canal du navigateur est fermé");
                    });
                },
        });
        return {};
    }

    static asio::awaitable<std::expected<void, std::string>> demarrer(std::shared_ptr<Noyau> n) {
        const auto refus = [](std::string_view etape, const ErreurAppel& e) {
            return std::unexpected("le navigateur ne répond pas (" + std::string(etape) + " : " +
                                   e.texte + ")");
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
            if (auto r = co_await appeler(n, methode, json::Value::object(), Destinataire::Page);
                !r)
                co_return refus(methode, r.error());
        auto arbre =
            co_await appeler(n, "Page.getFrameTree", json::Value::object(), Destinataire::Page);
        if (!arbre)
            co_return refus("Page.getFrameTree", arbre.error());
        const auto* a_arbre = membre(*arbre, "frameTree");
        const auto* a_cadre = a_arbre != nullptr ? membre(*a_arbre, "frame") : nullptr;
        n->cadre = a_cadre != nullptr ? messages::texte(*a_cadre, "id") : std::string();

        co_await attendre_page_de_depart(n);
        // Whatever navigation the start made is over: only later ones are reloads. From here
        // on, every document request of the page is paused, to be refused.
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
};

asio::awaitable<std::expected<std::unique_ptr<Navigateur>, std::string>>
Navigateur::ouvrir(asio::any_io_executor executeur, std::unique_ptr<ProcessusNavigateur> processus,
                   ConfigurationFenetre configuration, std::optional<LimiteReponses> limite) {
    auto n = std::make_shared<Noyau>(executeur, std::move(processus), std::move(configuration));
    n->travail = asio::prefer(executeur, asio::execution::outstanding_work.tracked);
    n->limite = std::move(limite);
    if (auto lance = Noyau::lancer(n); !lance)
        co_return std::unexpected(lance.error());
    n->armer_limite();
    // From here on, the Navigateur's destructor stops the browser on every path.
    std::unique_ptr<Navigateur> navigateur(new Navigateur(n));
    // Past the limit, the call that got no answer says more than the one that failed after it.
    if (auto r = co_await Noyau::demarrer(n); !r)
        co_return std::unexpected(n->panne.value_or(r.error()));
    co_return navigateur;
}

Navigateur::~Navigateur() {
    // The owner is the one closing: it needs no word of it.
    noyau_->rappel_fermeture = nullptr;
    noyau_->terminer("fermeture demandée");
    noyau_->transport->fermer();
    noyau_->processus->arreter();
}

asio::awaitable<Reponse> Navigateur::appeler(std::string methode, json::Value parametres) {
    return Noyau::appeler(noyau_, std::move(methode), std::move(parametres), Destinataire::Page);
}

void Navigateur::envoyer(std::string_view methode, json::Value parametres) {
    noyau_->transmettre(methode, std::move(parametres), Destinataire::Page,
                        [m = std::string(methode)](const Reponse& r) {
                            if (!r && r.error().cause == ErreurAppel::Cause::Protocole)
                                spdlog::warn("[navigateur] {} : {}", m, r.error().texte);
                        });
}

asio::awaitable<std::expected<void, std::string>> Navigateur::poser_applier(std::string script) {
    auto n = noyau_;
    n->applier = std::move(script);
    if (!n->coquille_posee)
        co_return std::expected<void, std::string>{};
    co_return co_await Noyau::evaluer_script(n, *n->applier);
}

asio::awaitable<std::expected<void, std::string>>
Navigateur::ajouter_liaison(std::string nom, std::function<void(std::string_view)> gestionnaire) {
    auto n = noyau_;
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
    if (noyau_->ferme && noyau_->rappel_fermeture)
        asio::post(noyau_->executeur, [r = noyau_->rappel_fermeture] { r(); });
}

asio::awaitable<std::expected<void, std::string>> Navigateur::relancer() {
    // Once begun, the restart goes to its end even when its caller is dropped (the user leaves
    // the screen): a browser left half started would close the window.
    co_await asio::this_coro::reset_cancellation_state(asio::disable_cancellation());
    auto n = noyau_;
    if (n->ferme)
        co_return std::unexpected(std::string(texte_ferme));
    spdlog::warn("[navigateur] relance du navigateur");
    // The browser that goes: its calls fail now, and nothing it still says counts.
    ++n->generation;
    n->lever_limite();
    for (auto& [id, attente] : std::exchange(n->attentes, {}))
        asio::post(n->executeur,
                   [f = std::move(attente.fin)] { f(std::unexpected(erreur_fermeture())); });
    n->transport->fermer();
    n->processus->arreter();
    n->cible.clear();
    n->session.clear();
    n->cadre.clear();
    n->page_trouvee.clear();
    n->coquille_posee = false;
    n->contextes_effaces = false;

    const auto echec = [&n](const std::string& raison) {
        // Past the limit, the call that got no answer says more than the one that failed after
        // it.
        n->panne = "le navigateur n'a pas redémarré : " + n->panne.value_or(raison);
        n->terminer(raison);
        return std::unexpected(*n->panne);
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

void Navigateur::liberer_la_memoire(std::function<void()> rendre) {
    asio::post(noyau_->executeur,
               [faible = std::weak_ptr<Noyau>(noyau_), rendre = std::move(rendre)]() mutable {
                   // What the handler before this one let go of is free already.
                   if (rendre)
                       rendre();
                   auto n = faible.lock();
                   if (!n || n->ferme)
                       return;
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

const std::optional<std::string>& Navigateur::panne() const {
    return noyau_->panne;
}

bool Navigateur::fenetre_fermee() const {
    return noyau_->page_fermee;
}

void Navigateur::lever_la_limite() {
    noyau_->lever_limite();
}

std::size_t Navigateur::pages_fermees() const {
    return noyau_->pages_fermees.size();
}

std::optional<std::uint64_t> Navigateur::memoire() const {
    const auto groupe = noyau_->processus->groupe();
    if (!groupe)
        return std::nullopt;
    return systeme::memoire_du_groupe(*groupe);
}

} // namespace ormelis::vue
