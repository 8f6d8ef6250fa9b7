#include "demarrage/fenetre.hpp"

#include "demarrage/journal.hpp"
#include "plateforme/services.hpp"
#include "systeme/environnement.hpp"
#include "systeme/signaux_arret.hpp"
#include "ui/renderer.hpp"
#include "ui/runtime.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/navigateur.hpp"
#include "vue/pont.hpp"
#include "vue/processus_navigateur.hpp"
#include "vue/transport.hpp"
#include "vue/web_view_backend.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <spdlog/spdlog.h>

namespace ormelis::demarrage {

namespace {

// What the teardown needs to know of the browser the opening started: its transport, which the
// teardown closes when the opening has not ended, and whether the browser closed the pipe before
// we did (it went away on its own).
struct Suivi {
    std::shared_ptr<vue::Transport> transport;
    // Set on the pipe's reader thread, read on the main thread.
    std::atomic<bool> ferme_par_nous{false};
    std::atomic<bool> ferme_par_le_navigateur{false};
};

// The transport the navigator owns, shared with the teardown.
class TransportPartage final : public vue::Transport {
public:
    TransportPartage(std::shared_ptr<vue::Transport> transport, std::shared_ptr<Suivi> suivi)
        : transport_(std::move(transport)), suivi_(std::move(suivi)) {}
    void demarrer(vue::Recepteur recepteur) override {
        auto fin = std::move(recepteur.fin);
        // Held weakly: the transport keeps its receiver, and the record keeps the transport.
        recepteur.fin = [faible = std::weak_ptr<Suivi>(suivi_), fin = std::move(fin)] {
            if (auto suivi = faible.lock(); suivi && !suivi->ferme_par_nous)
                suivi->ferme_par_le_navigateur = true;
            fin();
        };
        transport_->demarrer(std::move(recepteur));
    }
    bool envoyer(std::string_view message) override { return transport_->envoyer(message); }
    void fermer() override {
        suivi_->ferme_par_nous = true;
        transport_->fermer();
    }

private:
    std::shared_ptr<vue::Transport> transport_;
    std::shared_ptr<Suivi> suivi_;
};

// The browser as the navigator sees it; the process itself is shared with the teardown, which
// stops it even when the opening never made a navigator.
class ProcessusSuivi final : public vue::ProcessusNavigateur {
public:
    ProcessusSuivi(std::shared_ptr<vue::ProcessusNavigateur> processus,
                   std::shared_ptr<Suivi> suivi)
        : processus_(std::move(processus)), suivi_(std::move(suivi)) {}
    std::expected<std::unique_ptr<vue::Transport>, std::string> lancer() override {
        auto transport = processus_->lancer();
        if (!transport)
            return std::unexpected(std::move(transport).error());
        suivi_->transport = std::shared_ptr<vue::Transport>(std::move(*transport));
        return std::make_unique<TransportPartage>(suivi_->transport, suivi_);
    }
    void arreter() override { processus_->arreter(); }
    std::optional<pid_t> groupe() const override { return processus_->groupe(); }
    std::optional<int> code_de_sortie() const override { return processus_->code_de_sortie(); }
    std::optional<int> signal_de_fin() const override { return processus_->signal_de_fin(); }

private:
    std::shared_ptr<vue::ProcessusNavigateur> processus_;
    std::shared_ptr<Suivi> suivi_;
};

// What the window hands to the whole tree: the bridge to the web view and the household link's
// services, both living as long as the window.
struct ProprietesFenetre {
    vue::Pont* pont = nullptr;
    const plateforme::Services* services = nullptr;
    ComposantRacine racine = nullptr;

    bool operator==(const ProprietesFenetre&) const = default;
};

ui::Node FournisseurFenetre(ui::Scope& s, const ProprietesFenetre& p) {
    ui::provide_context(s, vue::ContextePont{p.pont});
    ui::provide_context(s, *p.services);
    return ui::component(p.racine);
}

// How a stopped browser ended: "code de sortie 3", "signal SIGSEGV".
std::string fin_du_processus(const vue::ProcessusNavigateur& processus) {
    if (const auto code = processus.code_de_sortie())
        return "code de sortie " + std::to_string(*code);
    if (const auto signal = processus.signal_de_fin()) {
        const char* nom = ::sigabbrev_np(*signal);
        return nom != nullptr ? "signal SIG" + std::string(nom)
                              : "signal " + std::to_string(*signal);
    }
    return "fin sans code de sortie";
}

void ligne_ormelis(const std::string& texte) {
    std::fputs(("[ormelis] " + texte + "\n").c_str(), stderr);
}

} // namespace

std::chrono::milliseconds limite_ouverture(const char* valeur) {
    constexpr std::int64_t un_jour = std::int64_t{24} * 3600 * 1000;
    if (valeur == nullptr)
        return limite_ouverture_par_defaut;
    const std::string_view texte(valeur);
    std::int64_t ms = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), ms);
    if (erreur != std::errc() || fin != texte.data() + texte.size() || ms < 1 || ms > un_jour)
        return limite_ouverture_par_defaut;
    return std::chrono::milliseconds(ms);
}

// Main thread only, but for demander_arret, which posts there.
struct Fenetre::Etat {
    Etat(ui::Runtime& r, const plateforme::Services& s, std::unique_ptr<vue::ProcessusNavigateur> p,
         ComposantRacine c, OptionsFenetre o)
        : runtime(r), services(s), processus(std::move(p)), racine(c), options(std::move(o)) {}

    ui::Runtime& runtime;
    const plateforme::Services& services;
    std::shared_ptr<vue::ProcessusNavigateur> processus;
    ComposantRacine racine;
    OptionsFenetre options;
    std::shared_ptr<Suivi> suivi = std::make_shared<Suivi>();
    // Destroyed in reverse order: the renderer sends to the back end, which sends to the
    // navigator.
    std::unique_ptr<vue::Navigateur> navigateur;
    std::unique_ptr<vue::PontNavigateur> pont;
    std::unique_ptr<vue::WebViewBackend> backend;
    std::unique_ptr<ui::Renderer> renderer;
    bool ouverture_finie = false;
    bool arret_demande = false;
    // The open window's browser ended on its own (closed, gone, failed): the end is judged once
    // the browser is stopped, its exit known.
    bool parti = false;
    // Why the browser failed the navigator, and whether its window was closed, kept for that
    // judgement.
    std::optional<std::string> panne;
    bool fenetre_fermee = false;
    // A self-test's verdict.
    std::optional<int> code_demande;
    int code = 0;

    void arreter() {
        arret_demande = true;
        runtime.stop();
    }

    void echouer(const std::string& raison, int code_echec) {
        ligne_ormelis(raison);
        code = code_echec;
    }

    // The window cannot open: the browser did not start, or it went away, refused a call or did
    // not answer in time during the opening. Asked to stop meanwhile, the browser was stopped
    // under the opening: no failure of ours, and the program ends as asked. So does the editor
    // whose browser quit on its own with exit code 0: its window was closed while it opened, as a
    // user closes it.
    void echec(const std::string& raison) {
        if (!arret_demande) {
            if (!suivi->ferme_par_le_navigateur) {
                echouer(raison, code_echec_ouverture);
            } else {
                // It is on its way out: this waits for its end.
                processus->arreter();
                if (options.usage == Usage::Preuve || processus->code_de_sortie() != 0)
                    echouer("le navigateur s'est arrêté pendant l'ouverture de la fenêtre (" +
                                fin_du_processus(*processus) + ")",
                            code_echec_ouverture);
            }
        }
        runtime.stop();
    }

    // The loop has ended and the browser is stopped. A browser that ended on its own under the
    // open window: closed by the user (its page went first, or it quit with exit code 0), the
    // editor ends well; dead by a signal or with another code, or its page crashed, it failed. A
    // self-test fails whenever it goes before the verdict.
    void juger_le_depart() {
        if (!parti || arret_demande || code_demande)
            return;
        const bool preuve = options.usage == Usage::Preuve;
        std::optional<std::string> raison = panne;
        if (!raison && !fenetre_fermee && suivi->ferme_par_le_navigateur) {
            if (preuve || processus->code_de_sortie() != 0)
                raison = "le navigateur s'est arrêté (" + fin_du_processus(*processus) + ")";
        } else if (!raison && preuve) {
            raison = "la fenêtre s'est fermée";
        }
        if (raison)
            echouer(preuve ? *raison + " avant la fin de la preuve" : *raison,
                    code_echec_navigateur);
    }

    // Each wait may end after a stop was asked: the opening then goes no further, and what it
    // made so far stays here for the teardown to release in order.
    static asio::awaitable<void> mettre_en_place(Etat& e) {
        // Asked before the opening began: no browser is started at all.
        if (e.arret_demande)
            co_return;
        auto ouvert = co_await vue::Navigateur::ouvrir(
            e.runtime.main_executor(), std::make_unique<ProcessusSuivi>(e.processus, e.suivi),
            vue::configuration_fenetre(), e.options.limite_ouverture);
        if (!ouvert) {
            e.echec(ouvert.error());
            co_return;
        }
        e.navigateur = std::move(*ouvert);
        // While the window opens, a browser that goes away fails the call the opening waits
        // for, and the opening judges it; once open, its end is the window's, judged once the
        // browser is stopped.
        e.navigateur->sur_fermeture([&e] {
            if (e.ouverture_finie) {
                e.parti = true;
                e.runtime.stop();
            }
        });
        if (e.arret_demande)
            co_return;
        auto attache = co_await vue::WebViewBackend::attach(*e.navigateur);
        if (!attache) {
            // Past the limit, the call that got no answer says more than the one that failed.
            e.echec(e.navigateur->panne().value_or(attache.error()));
            co_return;
        }
        e.backend = std::move(*attache);
        if (e.arret_demande)
            co_return;
        e.pont = std::make_unique<vue::PontNavigateur>(*e.navigateur);
        e.renderer = std::make_unique<ui::Renderer>(e.runtime.main_executor(), *e.backend);
        e.renderer->mount(ui::component(FournisseurFenetre,
                                        ProprietesFenetre{e.pont.get(), &e.services, e.racine}));
        // The first answers came: from here on, calls wait as long as they take (a print).
        e.navigateur->lever_la_limite();
        spdlog::debug("[fenetre] ouverte");
    }

    static asio::awaitable<void> ouvrir(Etat& e) {
        co_await mettre_en_place(e);
        e.ouverture_finie = true;
        // Opened as the browser went away: its word of it came while the opening ran.
        if (e.renderer && e.navigateur->ferme()) {
            e.parti = true;
            e.runtime.stop();
        }
    }

    // The loop has ended. An opening still under way waits for the browser's answers and holds
    // what it made: its browser goes first (the pipe closed, it quits, and every call the opening
    // waits for fails), the opening is let run to its end, and only then is anything released.
    void demonter() {
        if (!ouverture_finie) {
            // Whatever ended the loop, the window is over: the opening goes no further.
            arret_demande = true;
            if (suivi->transport)
                suivi->transport->fermer();
            auto& principal = runtime.main_context();
            // Restarted at each turn: a stop asked meanwhile must not cut this short.
            while (!ouverture_finie) {
                principal.restart();
                if (principal.run_one() == 0)
                    break;
            }
        }
        renderer.reset();
        backend.reset();
        pont.reset();
        if (navigateur) {
            panne = navigateur->panne();
            fenetre_fermee = navigateur->fenetre_fermee();
        }
        navigateur.reset();
        // The navigator's end stopped the browser; a browser the opening started without ever
        // making a navigator is stopped here, its profile removed.
        processus->arreter();
        juger_le_depart();
    }
};

namespace {

// The window being run, for terminer_fenetre. Main thread only.
Fenetre* fenetre_courante = nullptr;

} // namespace

Fenetre::Fenetre(ui::Runtime& runtime, const plateforme::Services& services,
                 std::unique_ptr<vue::ProcessusNavigateur> processus, ComposantRacine racine,
                 OptionsFenetre options)
    : etat_(std::make_unique<Etat>(runtime, services, std::move(processus), racine,
                                   std::move(options))) {}

Fenetre::~Fenetre() = default;

void Fenetre::demander_arret() {
    asio::post(etat_->runtime.main_executor(), [e = etat_.get()] { e->arreter(); });
}

int Fenetre::executer() {
    auto& e = *etat_;
    fenetre_courante = this;
    asio::co_spawn(e.runtime.main_executor(), Etat::ouvrir(e), asio::detached);
    e.runtime.run();
    fenetre_courante = nullptr;
    e.demonter();
    return e.code;
}

void Fenetre::terminer(int code) {
    etat_->code = code;
    etat_->code_demande = code;
    etat_->runtime.stop();
}

int lancer_fenetre(ComposantRacine racine, Usage usage) {
    installer_journal();
    // Before the runtime starts its threads: they must leave the stop signals to the waiter.
    systeme::SignauxArret signaux;
    ui::Runtime runtime;
    // The household link's blocking exchanges run on the runtime's workers, the pairing listener
    // on its blocking pool.
    const auto services = plateforme::Services::du_programme(runtime);
    const OptionsFenetre options{
        .usage = usage,
        .limite_ouverture = {limite_ouverture(
            systeme::variable_environnement(std::string(variable_limite_ouverture).c_str()))},
    };
    Fenetre fenetre(runtime, services, std::make_unique<vue::Chromium>(), racine, options);
    // Asked to stop (SIGTERM, Ctrl+C, the terminal gone): the program ends as when the window is
    // closed, through the teardown, which stops the browser and removes its profile.
    signaux.surveiller([&fenetre] { fenetre.demander_arret(); });
    const int code = fenetre.executer();
    // The waiter's call reaches the window: it ends before the window does.
    signaux.cesser();
    return code;
}

void terminer_fenetre(int code) {
    if (fenetre_courante == nullptr) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    fenetre_courante->terminer(code);
}

} // namespace ormelis::demarrage
