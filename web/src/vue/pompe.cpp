// The message pump: what the browser says, handled on the main thread as fast as it comes and no
// faster than it is handled; the unreadable messages it counts; the limit on its first answers;
// and its end, noted in the facts of its life (vie_navigateur.hpp).
#include "vue/decoupeur.hpp"
#include "vue/messages.hpp"
#include "vue/noyau_navigateur.hpp"

#include "json/reader.hpp"
#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <spdlog/spdlog.h>

namespace ormelis::vue {

namespace {

using messages::membre;

// How many unreadable messages are logged one by one; the rest are counted, and the count is
// logged once at the end. A browser that writes nothing but junk must not flood the log.
constexpr std::size_t illisibles_signales = 3;

} // namespace

std::expected<void, std::string> Navigateur::Noyau::lancer(const std::shared_ptr<Noyau>& n) {
    // A life of its own: nothing of the browser before counts for this one, but the window, which
    // stays open around a browser started again.
    const bool ouverte = n->vie.ouverte();
    n->vie = VieNavigateur{};
    if (ouverte)
        n->vie.fenetre_ouverte();
    n->arrete = false;
    auto transport = n->processus->lancer();
    if (!transport)
        return std::unexpected(transport.error());
    n->transport = std::move(*transport);
    auto contingent = std::make_shared<Contingent>(messages_retenus_au_plus);
    n->contingent = contingent;
    std::weak_ptr<Noyau> faible = n;
    const auto generation = n->generation;
    const auto executeur = n->executeur;
    n->transport->demarrer(Recepteur{
        .message =
            [executeur, faible, generation, contingent](std::string message) {
                contingent->entrer();
                asio::post(executeur, [faible, generation, contingent, m = std::move(message)] {
                    if (auto noyau = faible.lock(); noyau && noyau->generation == generation)
                        noyau->recevoir(m);
                    contingent->sortir();
                });
            },
        .fin =
            [executeur, faible, generation] {
                asio::post(executeur, [faible, generation] {
                    auto noyau = faible.lock();
                    if (!noyau || noyau->generation != generation)
                        return;
                    // Closed by the browser unless we closed it first.
                    const bool de_lui = noyau->vie.canal() == Canal::Ouvert;
                    noyau->vie.canal_ferme(Canal::FermeParLeNavigateur);
                    noyau->terminer("le canal du navigateur est fermé");
                    if (de_lui && noyau->rappel_depart)
                        asio::post(noyau->executeur, [r = noyau->rappel_depart] { r(); });
                });
            },
        .attendre_place = [contingent] { contingent->attendre_place(); },
        .trop_long =
            [executeur, faible, generation](std::size_t limite) {
                asio::post(executeur, [faible, generation, limite] {
                    if (auto noyau = faible.lock(); noyau && noyau->generation == generation)
                        noyau->message_trop_long(limite);
                });
            },
    });
    return {};
}

void Navigateur::Noyau::recevoir(const std::string& texte) {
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

void Navigateur::Noyau::evenement(const std::string& methode, const json::Value& p,
                                  const std::string& de) {
    if (methode == "Target.targetCreated") {
        const auto* info = membre(p, "targetInfo");
        if (info != nullptr && messages::texte(*info, "type") == "page") {
            if (page_trouvee.empty()) {
                page_trouvee = messages::texte(*info, "targetId");
                vie.page_annoncee();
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
                              partage != nullptr && partage->is_boolean() && partage->get<bool>()
                                  ? messages::texte(p, "sessionId")
                                  : std::string());
    } else if (methode == "Target.targetDestroyed" || methode == "Target.detachedFromTarget") {
        // The browser closed the window's page: so it does when the window is closed. Said after
        // a detach that ended the Navigateur, it still tells what the detach was, for as long as
        // nobody closed the pipe.
        const bool la_notre = methode == "Target.targetDestroyed"
                                  ? !cible.empty() && messages::texte(p, "targetId") == cible
                                  : !session.empty() && messages::texte(p, "sessionId") == session;
        if (la_notre) {
            if (vie.canal() == Canal::Ouvert)
                vie.page_fermee();
            page_partie();
        }
    } else if (methode == "Target.targetCrashed") {
        // A page that runs out of memory dies with its calls unanswered: they fail now
        // instead of waiting for ever.
        if (!cible.empty() && messages::texte(p, "targetId") == cible) {
            const auto* code = membre(p, "errorCode");
            page_tombee(
                FinPage{messages::texte(p, "status"), code != nullptr && code->is_number_integer()
                                                          ? std::optional<int>(code->get<int>())
                                                          : std::nullopt});
        }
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
        page_tombee(std::nullopt);
    } else if (methode == "Inspector.detached") {
        // The page is no longer ours, whatever the reason the browser gives: Chromium 156 says
        // "Render process gone." when its window is closed as much as when something went
        // wrong. Whether the window was closed, the browser's own end tells next.
        if (!ferme)
            vie.page_detachee(messages::texte(p, "reason"));
        page_partie();
    }
}

void Navigateur::Noyau::fermer_autre_page(const std::string& id, const std::string& session_autre) {
    // The window shows one page. Another one comes only from the page's content (a link's
    // target that slipped through, say): it is closed as soon as it is announced. The automatic
    // attachment announces it held, with its `session`. A page opened by the window's own (it
    // can reach its opener) shares its process, and held it holds the window's page too: it is
    // let go, every request of its own paused for good first (Fetch.enable, never answered), so
    // that it loads nothing before it is gone.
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
    transmettre("Target.closeTarget", std::move(c), Destinataire::Navigateur, [](const Reponse& r) {
        if (!r && r.error().cause == ErreurAppel::Cause::Protocole)
            spdlog::warn("[navigateur] Target.closeTarget : {}", r.error().texte);
    });
}

void Navigateur::Noyau::refuser_navigation(const json::Value& p) {
    // The page never loads another document: the shell is laid with Page.setDocumentContent,
    // which loads nothing, so every document request that the page makes (a refresh tag, a
    // form, a link) is one to refuse. "Aborted" leaves the page as it was, where another reason
    // would show the browser's error page in its place.
    spdlog::debug("[navigateur] navigation refusée : {}", [&] {
        const auto* requete = membre(p, "request");
        return requete != nullptr ? messages::texte(*requete, "url") : std::string();
    }());
    json::Value refus = json::Value::object();
    refus["requestId"] = messages::texte(p, "requestId");
    refus["errorReason"] = "Aborted";
    transmettre("Fetch.failRequest", std::move(refus), Destinataire::Page, [](const Reponse& r) {
        if (!r && r.error().cause == ErreurAppel::Cause::Protocole)
            spdlog::warn("[navigateur] Fetch.failRequest : {}", r.error().texte);
    });
}

void Navigateur::Noyau::page_partie() {
    terminer("la page est partie");
}

void Navigateur::Noyau::page_tombee(std::optional<FinPage> fin) {
    // Chromium 156 says a crash twice: Inspector.targetCrashed first, without a word of how, then
    // Target.targetCrashed with how the page's process ended. The crash ends the Navigateur at
    // the first; the second, which comes after, still tells its cause.
    if (!ferme) {
        vie.page_plantee();
        if (fin)
            vie.fin_de_la_page(std::move(*fin));
        terminer("la page s'est arrêtée");
    } else if (fin && vie.cause_attendue()) {
        vie.fin_de_la_page(std::move(*fin));
        signaler_un_fait();
    }
}

void Navigateur::Noyau::message_trop_long(std::size_t limite_octets) {
    // We stop reading the browser: whatever it does next is no word of its own. The first failure
    // seen is the one to say.
    vie.canal_ferme(Canal::FermeParNous);
    if (!vie.panne())
        vie.panne("un message du navigateur dépasse " + texte_taille(limite_octets) +
                  " : il n'est pas lu");
    if (ferme)
        signaler_un_fait();
    terminer("message trop long");
}

void Navigateur::Noyau::signaler_un_fait() {
    if (rappel_fait)
        asio::post(executeur, [r = rappel_fait] { r(); });
}

void Navigateur::Noyau::terminer(std::string_view raison) {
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

void Navigateur::Noyau::fermer_canal() {
    if (!transport)
        return;
    vie.canal_ferme(Canal::FermeParNous);
    transport->fermer();
    // The reader may be waiting for room: let go, it sees the close and hands nothing more over.
    if (contingent)
        contingent->fermer();
}

void Navigateur::Noyau::arreter_navigateur() {
    if (arrete)
        return;
    arrete = true;
    fermer_canal();
    processus->arreter();
    if (transport)
        vie.processus_fini({processus->code_de_sortie(), processus->signal_de_fin()});
}

void Navigateur::Noyau::armer_limite() {
    // From each start of the browser: past the limit, a browser that has not answered all of
    // its first calls is taken for one that does not answer. Messages it sends that are no
    // answer (junk, events) do not hold the limit back, and they wait their turn behind it
    // (Contingent): a flood of them does not either.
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
    minuterie_limite = armer_delai(*limite, executeur, std::move(echue));
}

void Navigateur::Noyau::limite_depassee() {
    // The call named is the one that has waited longest; while the page is awaited, the call
    // that announces it; between two calls, the last one sent.
    std::string appel = dernier_appel;
    if (!attentes.empty())
        appel = std::ranges::min_element(attentes, {}, [](const auto& a) {
                    return a.first;
                })->second.methode;
    else if (!attentes_page.empty())
        appel = "Target.setDiscoverTargets";
    vie.panne("le navigateur ne répond pas (" + appel + " : aucune réponse en " +
              texte_duree(limite->duree) + ")");
    terminer("pas de réponse dans le délai");
}

} // namespace ormelis::vue
