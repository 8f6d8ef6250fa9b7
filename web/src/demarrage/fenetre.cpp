#include "demarrage/fenetre.hpp"

#include "demarrage/journal.hpp"
#include "plateforme/services.hpp"
#include "systeme/signaux_arret.hpp"
#include "ui/renderer.hpp"
#include "ui/runtime.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/navigateur.hpp"
#include "vue/pont.hpp"
#include "vue/web_view_backend.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace ormelis::demarrage {

namespace {

// Chromium, noting whether it could be started at all: a browser that never started is a
// failure of the program, while one that started and then went away (the user closed the
// window, the browser was killed) ends the program like a closed window. The browser itself is
// shared with the window's teardown, which stops it even when the opening never ended.
class ChromiumSuivi final : public vue::ProcessusNavigateur {
public:
    ChromiumSuivi(std::shared_ptr<vue::Chromium> chromium, bool& demarre)
        : chromium_(std::move(chromium)), demarre_(demarre) {}
    std::expected<std::unique_ptr<vue::Transport>, std::string> lancer() override {
        auto transport = chromium_->lancer();
        demarre_ = transport.has_value();
        return transport;
    }
    void arreter() override { chromium_->arreter(); }
    std::optional<pid_t> groupe() const override { return chromium_->groupe(); }

private:
    std::shared_ptr<vue::Chromium> chromium_;
    bool& demarre_;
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

// What lives as long as the window, destroyed in reverse order: the renderer sends to the back
// end, which sends to the navigator.
struct Fenetre {
    std::shared_ptr<vue::Chromium> chromium = std::make_shared<vue::Chromium>();
    std::unique_ptr<vue::Navigateur> navigateur;
    std::unique_ptr<vue::PontNavigateur> pont;
    std::unique_ptr<vue::WebViewBackend> backend;
    std::unique_ptr<ui::Renderer> renderer;
    bool demarre = false;
    bool ouverture_finie = false;
    bool arret_demande = false;
    int code = 0;
};

// The window being run, for terminer_fenetre. Main thread only.
ui::Runtime* runtime_courant = nullptr;
Fenetre* fenetre_courante = nullptr;

asio::awaitable<void> mettre_en_place(ui::Runtime& runtime, const plateforme::Services& services,
                                      Fenetre& fenetre, ComposantRacine racine) {
    const auto echec = [&](const std::string& raison, int code) {
        // Asked to stop meanwhile, the browser was stopped under the opening: no failure of ours.
        if (!fenetre.arret_demande)
            std::fprintf(stderr, "[ormelis] %s\n", raison.c_str());
        fenetre.code = code;
        runtime.stop();
    };
    auto ouvert = co_await vue::Navigateur::ouvrir(
        runtime.main_executor(), std::make_unique<ChromiumSuivi>(fenetre.chromium, fenetre.demarre),
        vue::configuration_fenetre());
    if (!ouvert) {
        echec(ouvert.error(), fenetre.demarre ? 0 : 1);
        co_return;
    }
    fenetre.navigateur = std::move(*ouvert);
    fenetre.navigateur->sur_fermeture([&runtime] { runtime.stop(); });
    auto attache = co_await vue::WebViewBackend::attach(*fenetre.navigateur);
    if (!attache) {
        // The window closed while it was being set up: that is a close like any other.
        if (fenetre.navigateur->ferme())
            runtime.stop();
        else
            echec(attache.error(), 1);
        co_return;
    }
    fenetre.backend = std::move(*attache);
    fenetre.pont = std::make_unique<vue::PontNavigateur>(*fenetre.navigateur);
    fenetre.renderer = std::make_unique<ui::Renderer>(runtime.main_executor(), *fenetre.backend);
    fenetre.renderer->mount(ui::component(
        FournisseurFenetre, ProprietesFenetre{fenetre.pont.get(), &services, racine}));
}

asio::awaitable<void> ouvrir(ui::Runtime& runtime, const plateforme::Services& services,
                             Fenetre& fenetre, ComposantRacine racine) {
    co_await mettre_en_place(runtime, services, fenetre, racine);
    fenetre.ouverture_finie = true;
    if (fenetre.arret_demande)
        runtime.stop();
}

// Asked to stop: the window ends as when it is closed. While it opens, the browser is in the
// opening's hands, so the stop waits for the opening to end (a second or two), though never for
// long: past a few seconds the teardown stops the browser by itself.
asio::awaitable<void> arreter(ui::Runtime& runtime, Fenetre& fenetre) {
    fenetre.arret_demande = true;
    if (!fenetre.ouverture_finie) {
        asio::steady_timer patience(runtime.main_executor(), std::chrono::seconds(5));
        co_await patience.async_wait(asio::use_awaitable);
    }
    runtime.stop();
}

} // namespace

int lancer_fenetre(ComposantRacine racine) {
    installer_journal();
    // Before the runtime starts its threads: they must leave the stop signals to the waiter.
    systeme::SignauxArret signaux;
    ui::Runtime runtime;
    // The household link's blocking exchanges run on the runtime's workers, the pairing listener
    // on its blocking pool.
    const auto services = plateforme::Services::du_programme(runtime);
    Fenetre fenetre;
    runtime_courant = &runtime;
    fenetre_courante = &fenetre;
    // Asked to stop (SIGTERM, Ctrl+C, the terminal gone): the program ends as when the window is
    // closed, through the teardown below, which stops the browser and removes its profile.
    signaux.surveiller([&runtime, &fenetre] {
        asio::co_spawn(runtime.main_executor(), arreter(runtime, fenetre), asio::detached);
    });
    asio::co_spawn(runtime.main_executor(), ouvrir(runtime, services, fenetre, racine),
                   asio::detached);
    runtime.run();
    // The waiter's call reaches the runtime: it ends before the runtime does.
    signaux.cesser();
    runtime_courant = nullptr;
    fenetre_courante = nullptr;
    fenetre.renderer.reset();
    fenetre.backend.reset();
    fenetre.pont.reset();
    fenetre.navigateur.reset();
    // A window whose opening never ended has no navigator to stop its browser: stopped here. The
    // opening, still waiting for the browser's answers, then learns that it is gone and ends, so
    // that nothing of it is left behind.
    fenetre.chromium->arreter();
    auto& principal = runtime.main_context();
    principal.restart();
    while (!fenetre.ouverture_finie && principal.run_one() != 0) {
    }
    return fenetre.code;
}

void terminer_fenetre(int code) {
    if (fenetre_courante == nullptr) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    fenetre_courante->code = code;
    runtime_courant->stop();
}

} // namespace ormelis::demarrage
