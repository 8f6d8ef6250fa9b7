// "Ouvrir" in the library to the workbench shown, in headless Chromium against the household
// stand-in, the content files kept by an earlier opening: the page times from its click on the
// row's button to the workbench's template label in the document (the program's load of the
// three content files, the demonstration data and the piece, then its render, in between).
//
// Counter: ouverture_ms (mean of the iterations).

#include "banc.hpp"
#include "plateforme/ecrans.hpp"
#include "plateforme/services.hpp"
#include "racine.hpp"
#include "ui/renderer.hpp"
#include "ui/runtime.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/navigateur.hpp"
#include "vue/pont.hpp"
#include "vue/web_view_backend.hpp"

#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <benchmark/benchmark.h>
#include <chrono>
#include <optional>
#include <string>

namespace ormelis::designer {
namespace {

using namespace std::chrono_literals;

struct Fenetre {
    vue::Pont* pont = nullptr;
    const plateforme::Services* services = nullptr;
    bool operator==(const Fenetre&) const = default;
};

// The root as the window mounts it, under the bridge and the services.
ui::Node RacineDuBanc(ui::Scope& s, const Fenetre& f) {
    ui::provide_context(s, vue::ContextePont{f.pont});
    ui::provide_context(s, *f.services);
    return ui::component(Racine);
}

class BancOuverture {
public:
    BancOuverture() {
        if (foyer_.echec())
            return;
        navigateur_ =
            executer(vue::Navigateur::ouvrir(io_.get_executor(),
                                             std::make_unique<vue::Chromium>(vue::OptionsChromium{
                                                 .affichage = vue::Affichage::SansTete}),
                                             vue::configuration_fenetre()))
                .value();
        backend_ = executer(vue::WebViewBackend::attach(*navigateur_)).value();
        pont_ = std::make_unique<vue::PontNavigateur>(*navigateur_);
        renderer_ = std::make_unique<ui::Renderer>(io_.get_executor(), *backend_);
        renderer_->mount(ui::component(RacineDuBanc, Fenetre{pont_.get(), &services_}));
        // The first opening fills the content cache; it is not timed.
        (void)ouvrir();
    }

    ~BancOuverture() {
        renderer_.reset();
        pont_.reset();
        backend_.reset();
        navigateur_.reset();
    }

    [[nodiscard]] const std::optional<std::string>& echec() const { return foyer_.echec(); }

    // One opening of the workshop template from the library, and the way back: the time the page
    // saw, in milliseconds; nothing when it did not end.
    std::optional<double> ouvrir() {
        if (!attendre(R"(return [...document.querySelectorAll('li')]
                .some(l => l.textContent.startsWith("Modèle d'atelier"));)"))
            return std::nullopt;
        (void)executer(vue::evaluer(*navigateur_, R"(
            window.__banc = null;
            const debut = performance.now();
            const vu = () => {
                if (!document.querySelector('[data-testid="piece-ouverte"]')) return;
                window.__banc = performance.now() - debut;
                observateur.disconnect();
            };
            const observateur = new MutationObserver(vu);
            observateur.observe(document.body, {childList: true, subtree: true});
            const l = [...document.querySelectorAll('li')]
                .find(e => e.textContent.startsWith("Modèle d'atelier"));
            [...l.querySelectorAll('button')].find(b => b.textContent === 'Ouvrir').click();
            return true;)"));
        if (!attendre("return window.__banc !== null;"))
            return std::nullopt;
        auto duree = executer(vue::evaluer(*navigateur_, "return window.__banc;"));
        (void)executer(vue::evaluer(
            *navigateur_,
            "document.querySelector('[data-testid=\"retour-bibliotheque\"]').click(); return 1;"));
        if (!duree || !duree->is_number())
            return std::nullopt;
        return duree->get<double>();
    }

private:
    template <class T>
    T executer(asio::awaitable<T> tache) {
        return banc::run(io_, std::move(tache));
    }

    // Turns the loop until the page script returns true, for at most a minute.
    bool attendre(const std::string& script) {
        const auto limite = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < limite) {
            auto vu = executer(vue::evaluer(*navigateur_, script));
            if (vu && *vu == json::Value(true))
                return true;
            io_.restart();
            io_.run_for(2ms);
        }
        return false;
    }

    banc::FoyerApparie foyer_;
    ui::Runtime runtime_{2};
    plateforme::Services services_ = plateforme::Services::du_programme(runtime_);
    asio::io_context io_;
    std::unique_ptr<vue::Navigateur> navigateur_;
    std::unique_ptr<vue::WebViewBackend> backend_;
    std::unique_ptr<vue::PontNavigateur> pont_;
    std::unique_ptr<ui::Renderer> renderer_;
};

void OuvrirJusquALEtabli(benchmark::State& etat) {
    static BancOuverture banc;
    if (banc.echec()) {
        etat.SkipWithError(banc.echec()->c_str());
        return;
    }
    double somme = 0;
    int n = 0;
    for (auto _ : etat) {
        const auto duree = banc.ouvrir();
        if (!duree) {
            etat.SkipWithError("the workbench did not show");
            return;
        }
        etat.SetIterationTime(*duree / 1000);
        somme += *duree;
        ++n;
    }
    etat.counters["ouverture_ms"] = somme / n;
}
BENCHMARK(OuvrirJusquALEtabli)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ormelis::designer
