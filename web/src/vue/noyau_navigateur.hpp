#pragma once

// The Navigateur's insides, shared by the files that make it: navigateur.cpp (its calls and its
// public face), pompe.cpp (what the browser says, the limit of its first answers, its end),
// ouverture.cpp (the opening of its page and shell), taille_fenetre.cpp (its window's size),
// relance.cpp (its restart). Main thread only, but for what the pipe's reader posts.

#include "vue/configuration_fenetre.hpp"
#include "vue/contingent.hpp"
#include "vue/delai.hpp"
#include "vue/navigateur.hpp"
#include "vue/processus_navigateur.hpp"
#include "vue/transport.hpp"
#include "vue/vie_navigateur.hpp"

#include "json/value.hpp"
#include <asio/any_io_executor.hpp>
#include <asio/associated_cancellation_slot.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ormelis::vue {

inline constexpr std::string_view texte_ferme = "le navigateur est fermé";

inline ErreurAppel erreur_fermeture() {
    return ErreurAppel{ErreurAppel::Cause::NavigateurFerme, std::string(texte_ferme)};
}

// Whom a command goes to: the browser itself, or the page's session.
enum class Destinataire : std::uint8_t { Navigateur, Page };

// A call sent and not answered yet: its method, named when the browser lets it wait too long.
struct Attente {
    std::string methode;
    std::function<void(Reponse)> fin;
};

struct Navigateur::Noyau : std::enable_shared_from_this<Noyau> {
    Noyau(asio::any_io_executor e, std::unique_ptr<ProcessusNavigateur> p, ConfigurationFenetre c)
        : executeur(std::move(e)), processus(std::move(p)), configuration(std::move(c)) {}

    asio::any_io_executor executeur;
    // Outstanding work on the executor while the browser lives: its answers and events come from
    // another thread, so nothing else would keep the caller's io_context.run() going.
    asio::any_io_executor travail;
    std::unique_ptr<ProcessusNavigateur> processus;
    std::unique_ptr<Transport> transport;
    // The browser's messages read and not handled yet, for the browser of this generation.
    std::shared_ptr<Contingent> contingent;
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
    std::function<void()> rappel_depart;
    std::function<void()> rappel_fait;

    bool ferme = false;
    // The facts of the life of the browser of this generation, from its start.
    VieNavigateur vie;
    // The browser is stopped and its end noted in `vie` (arreter_navigateur).
    bool arrete = false;
    // The limit on the browser's first answers, from each start; and its count while it runs.
    std::optional<Delai> limite;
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

    // --- calls (navigateur.cpp) ---------------------------------------------------------------

    // Sends one command; `fin` gets its answer on the main thread. For the page, the command
    // goes to the page's session. The parameters are moved into the message: an edit
    // batch or a measuring script may weigh tens of megabytes.
    void transmettre(std::string_view methode, json::Value parametres, Destinataire destinataire,
                     std::function<void(Reponse)> fin);
    // A command to another page's session, whose answer nobody awaits.
    void envoyer_a(const std::string& session_autre, std::string_view methode,
                   json::Value parametres);
    // Cancels a waiting call: it completes later, outside the canceller's own code.
    void annuler(std::int64_t id);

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

    static asio::awaitable<Reponse> appeler(std::shared_ptr<Noyau> n, std::string methode,
                                            json::Value parametres, Destinataire destinataire);

    // --- what the browser says, and its end (pompe.cpp) ---------------------------------------

    // Starts a browser process, a life of its own in `vie`, and reads what it says, for this
    // generation only.
    static std::expected<void, std::string> lancer(const std::shared_ptr<Noyau>& n);
    void recevoir(const std::string& texte);
    void evenement(const std::string& methode, const json::Value& p, const std::string& de);
    void fermer_autre_page(const std::string& id, const std::string& session_autre = {});
    void refuser_navigation(const json::Value& p);
    // The window's page went (closed, or detached from us): the Navigateur is over; how the
    // browser ends next tells whether the window was closed.
    void page_partie();
    // The window's page crashed (Inspector.targetCrashed: nothing said of how), or ended as `fin`
    // says (Target.targetCrashed).
    void page_tombee(std::optional<FinPage> fin);
    // The browser sent a message past the transport's limit: it is read no more, and is to be
    // stopped.
    void message_trop_long(std::size_t limite_octets);
    // Tells the owner that the browser's life got a fact after the Navigateur closed.
    void signaler_un_fait();
    // The window is closed or the browser is gone: every waiting call fails, once.
    void terminer(std::string_view raison);
    // The browser's pipe closed on our side; the reader let go first.
    void fermer_canal();
    // The pipe closed, the browser stopped and waited for, its end noted. Once per browser.
    void arreter_navigateur();

    // The limit of the first answers, from each start of the browser.
    void armer_limite();
    void lever_limite() { minuterie_limite.reset(); }
    void limite_depassee();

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

    // --- the opening (ouverture.cpp) ----------------------------------------------------------

    static asio::awaitable<std::expected<void, std::string>> demarrer(std::shared_ptr<Noyau> n);
    static asio::awaitable<std::expected<void, std::string>>
    evaluer_script(std::shared_ptr<Noyau> n, std::string script);
    static asio::awaitable<std::expected<void, std::string>>
    poser_coquille(std::shared_ptr<Noyau> n);
    static asio::awaitable<void> relayer(std::shared_ptr<Noyau> n);
    // Asks the page `expression` every 25 ms, for 5 s at most, until `assez` takes its value
    // (null when it gives none): that value; nothing when the browser closed or time ran out.
    static asio::awaitable<std::optional<json::Value>>
    interroger_page(std::shared_ptr<Noyau> n, std::string expression,
                    std::function<bool(const json::Value&)> assez);
    static asio::awaitable<void> ajuster_fenetre(std::shared_ptr<Noyau> n);
    static asio::awaitable<void> attendre_page_de_depart(std::shared_ptr<Noyau> n);
};

} // namespace ormelis::vue
