#pragma once

#include "vue/configuration_fenetre.hpp"
#include "vue/delai.hpp"
#include "vue/processus_navigateur.hpp"
#include "vue/vie_navigateur.hpp"

#include "json/value.hpp"
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The web view: one browser, one page, driven over the DevTools protocol.
//
//   auto nav = co_await Navigateur::ouvrir(executeur, std::make_unique<Chromium>(),
//                                          configuration_fenetre());
//   (*nav)->sur_fermeture([&] { /* window closed or browser gone: end the loop */ });
//   co_await (*nav)->ajouter_liaison("ormelisEvenement", [](std::string_view texte) { ... });
//   co_await (*nav)->poser_applier(std::string(assets::applier_js));
//   (*nav)->envoyer("Runtime.evaluate", {{"expression", "..."}});   // an edit batch
//   auto reponse = co_await (*nav)->appeler("DOM.getDocument");
//
// Threads: everything here is called on the main executor's thread, and every callback runs
// there. The pipe's reader thread only posts to that executor.
// Work: while the browser lives, the Navigateur counts as outstanding work on the executor, so
// io_context::run() keeps going until the window is closed or the browser ends, then returns.
// Order: every send (appeler, envoyer, the shell, the applier) goes out on the page's one
// session in call order, and the browser handles them in that order, so an evaluation sees the
// DOM of every edit sent before it.
// Cancellation: a co_await of appeler() whose coroutine is cancelled through its cancellation
// slot completes at once with Cause::Annule; the browser's late answer is dropped.
namespace ormelis::vue {

// Why a DevTools call gave no result.
struct ErreurAppel {
    enum class Cause : unsigned char {
        Protocole,       // the browser answered with an error: texte = "its message (its code)"
        NavigateurFerme, // the browser is gone, or the window was closed
        Annule,          // the awaiting coroutine was cancelled
    };
    Cause cause = Cause::Protocole;
    std::string texte;
};

using Reponse = std::expected<json::Value, ErreurAppel>;

class Navigateur {
public:
    // Starts the browser, attaches to its page, gives the window its inner size and lays the
    // shell (title, content policy, the configuration's head, <div id="main">). Answers and
    // events are posted to `executeur`. The error is a French sentence.
    // `limite` bounds the browser's first answers, from its start until lever_la_limite() (the
    // owner's own first calls count too) or, after a restart, until relancer() ends: past it with
    // a call unanswered, the Navigateur ends as a browser that does not answer, its panne() (and
    // the error, during the opening) naming the call. Without it, calls wait as long as the
    // browser lives.
    [[nodiscard]] static asio::awaitable<std::expected<std::unique_ptr<Navigateur>, std::string>>
    ouvrir(asio::any_io_executor executeur, std::unique_ptr<ProcessusNavigateur> processus,
           ConfigurationFenetre configuration, std::optional<Delai> limite = std::nullopt);

    // ouvrir() in two steps, for an owner that needs the Navigateur whatever the opening gives
    // (how its browser ended, vie()): creer() makes it, its browser not started yet, and
    // demarrer(), called once, starts the browser and opens its page as ouvrir() does.
    [[nodiscard]] static std::unique_ptr<Navigateur>
    creer(asio::any_io_executor executeur, std::unique_ptr<ProcessusNavigateur> processus,
          ConfigurationFenetre configuration, std::optional<Delai> limite = std::nullopt);
    [[nodiscard]] asio::awaitable<std::expected<void, std::string>> demarrer();

    // Closes the browser and waits for it to end.
    ~Navigateur();
    Navigateur(const Navigateur&) = delete;
    Navigateur& operator=(const Navigateur&) = delete;

    // A command on the page's session; its `result` member, or why there is none.
    [[nodiscard]] asio::awaitable<Reponse> appeler(std::string methode,
                                                   json::Value parametres = json::Value::object());
    // A command on the page's session whose answer nobody awaits; an error answer is logged.
    void envoyer(std::string_view methode, json::Value parametres = json::Value::object());

    // The applier slot: the script is evaluated in the page now (when the shell is laid) and
    // again each time the shell is laid after a reload. Replaces an earlier script.
    [[nodiscard]] asio::awaitable<std::expected<void, std::string>>
    poser_applier(std::string script);

    // Adds the page function window.<nom>(texte); each call gives the text to `gestionnaire`
    // on the main thread. The binding survives reloads. Its text is the page's: check it.
    [[nodiscard]] asio::awaitable<std::expected<void, std::string>>
    ajouter_liaison(std::string nom, std::function<void(std::string_view texte)> gestionnaire);

    // Called once the shell and the applier are in place again after the page was reloaded
    // (the user pressed F5, say): the document is blank, everything must be rendered again.
    void sur_rechargement(std::function<void()> rappel);

    // Called once, when the window's page goes or the browser ends; the calls still awaiting
    // fail with NavigateurFerme. vie() then holds what the browser did so far.
    void sur_fermeture(std::function<void()> rappel);
    // Called once the browser has closed its pipe on its own (it quit, or died), the Navigateur
    // closed or not; never when we closed it first. After a page that went (vie() says it waits
    // for the browser's departure), how the browser then ends tells whether its window was
    // closed.
    void sur_depart(std::function<void()> rappel);
    // Called each time the browser's life gets another fact once the Navigateur is closed and
    // the browser still holds its pipe: how its page crashed (Chromium 156 says it after the
    // crash), a message past its limit. vie().attend_la_suite() then says whether more may come.
    void sur_fait(std::function<void()> rappel);

    [[nodiscard]] bool ferme() const;

    // Closes the browser: its pipe closed (the order to quit), its end waited for and noted in
    // vie(). The Navigateur is closed, its calls fail, and nothing more is called back. Again, it
    // changes nothing.
    void fermer();

    // The facts of the current browser's life, from its start (a restart starts another): what
    // it said of its page, who closed its pipe, how it ended once stopped, whether the window was
    // open. What the owner makes of its end: vie().juger().
    [[nodiscard]] const VieNavigateur& vie() const;

    // Once closed: why, when the browser failed as the navigator saw it (its page crashed, it did
    // not answer within the limit, it did not start again, it sent a message past its limit), in
    // a French sentence; nothing otherwise (the process's end then tells how it went:
    // vie().juger()).
    [[nodiscard]] std::optional<std::string> panne() const;

    // The owner's first calls are answered (its window is open): the limit of ouvrir() ends, and
    // every later call waits as long as it takes (a long print, say).
    void lever_la_limite();

    // Starts the browser again, for a page that no longer answers (a print that never ends, say):
    // the calls still waiting fail with NavigateurFerme, the browser is stopped and nothing it
    // still says counts, a new one opens with its page, its shell, the applier and the bindings,
    // then the callback of sur_rechargement() asks for everything to be rendered again. When the
    // new browser does not start, or does not answer within the limit of ouvrir(), the
    // Navigateur is closed (sur_fermeture), and the error and panne() say why, in a French
    // sentence.
    [[nodiscard]] asio::awaitable<std::expected<void, std::string>> relancer();

    // Has the page collect its garbage, once the current handler is over: the edits it sends (the
    // removal of a screen, say) go first. A page at rest never collects by itself, and keeps the
    // memory of the nodes it dropped until it does. `rendre`, the program's own giving back, runs
    // at once and again once the browser has answered (or is gone).
    void liberer_la_memoire(std::function<void()> rendre = {});

    // How many pages other than the window's own were closed as they opened.
    [[nodiscard]] std::size_t pages_fermees() const;

    // What the browser and its helpers hold in memory, in bytes; nothing when unknown.
    [[nodiscard]] std::optional<std::uint64_t> memoire() const;

private:
    struct Noyau;

    explicit Navigateur(std::shared_ptr<Noyau> noyau) : noyau_(std::move(noyau)) {}

    std::shared_ptr<Noyau> noyau_;
};

} // namespace ormelis::vue
