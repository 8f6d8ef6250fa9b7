// The pages bar's costs on a template of 30 pages of 20 elements each, of every page type in turn,
// built from the household stand-in's own element defaults: the summaries the workbench rebuilds
// at each of its renders, and a page moved by dragging (its undo snapshot included).
//
// GlisserUnOngletTrentePages: the bar of that template in headless Chromium with the program's
// style sheet, tab 2 dragged above tab 1 by real mouse events (DevTools Input.dispatchMouseEvent)
// 20 times; the page times from the pointerup to the first frame after the tabs changed order
// (the drop measures the strip in the page once the drag state is cleared, then the page moves).
// Counters: p50_ms, p95_ms, max_ms.

#include "banc.hpp"
#include "designer/actions_pages.hpp"
#include "designer/historique.hpp"
#include "designer/pages.hpp"
#include "ui/renderer.hpp"
#include "ui/scope.hpp"
#include "vue/pont.hpp"

#include <asio/io_context.hpp>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <vector>

namespace ormelis::designer {
namespace {

kinds::TemplateEntree trente_pages() {
    kinds::TemplateEntree modele = banc::modele_des_defauts("trente", 30, 20);
    for (std::size_t p = 0; p < modele.pages.size(); ++p)
        modele.pages[p].page_type =
            TYPES_DE_PAGE_DEFAUTS[p % TYPES_DE_PAGE_DEFAUTS.size()].page_type;
    return modele;
}

void ResumePagesTrentePages(benchmark::State& etat) {
    const std::optional<kinds::TemplateEntree> modele = trente_pages();
    for (auto _ : etat)
        benchmark::DoNotOptimize(resume_pages(modele));
}
BENCHMARK(ResumePagesTrentePages)->Unit(benchmark::kMicrosecond);

void DeplacerUnePageTrentePages(benchmark::State& etat) {
    std::optional<kinds::TemplateEntree> modele = trente_pages();
    Historique historique;
    std::size_t courante = 0;
    std::optional<std::string> selection;
    for (auto _ : etat)
        action_page(EditionPages{historique, modele, courante, selection}, 0,
                    ActionPage::deplacer(30));
}
BENCHMARK(DeplacerUnePageTrentePages)->Unit(benchmark::kMicrosecond);

// The bar over the workbench's values, its page actions applied as the workbench applies them.
ui::Node BancBarre(ui::Scope& s, const vue::ContextePont& pont) {
    ui::provide_context(s, pont);
    auto historique = ui::use_signal(s, Historique{});
    auto modele = ui::use_signal(s, std::optional<kinds::TemplateEntree>(trente_pages()));
    auto courante = ui::use_signal(s, std::size_t{0});
    auto selection = ui::use_signal(s, std::optional<std::string>{});
    auto masque = ui::use_signal(s, false);
    auto on_action = ui::use_callback(
        s, std::function<void(std::size_t, ActionPage)>([=](std::size_t page, ActionPage action) {
            action_page(historique, modele, courante, selection, page, action);
        }));
    return ui::el("div")
        .cls("flex h-[600px]")
        .child(ui::component(BarrePages, ProprietesBarrePages{resume_pages(modele.get()), courante,
                                                              selection, masque, on_action}));
}

constexpr const char* ARMER = R"(
const bande = document.getElementById('bande-pages');
const ordre = () => [...bande.querySelectorAll('[data-testid="page-onglet"] p')]
    .map((p) => p.textContent).join('|');
const avant = ordre();
let relache = null;
const auRelache = () => { relache = performance.now(); };
addEventListener('pointerup', auRelache, {capture: true, once: true});
window.__mesure = new Promise((fini) => {
  const mo = new MutationObserver(() => {
    if (ordre() === avant) return;
    mo.disconnect();
    requestAnimationFrame(() => fini(performance.now() - relache));
  });
  mo.observe(bande, {childList: true, subtree: true, characterData: true});
  setTimeout(() => { mo.disconnect(); fini(-1); }, 3000);
});
const r = [...bande.querySelectorAll('[data-testid="page-onglet"]')].slice(0, 2)
    .map((o) => o.getBoundingClientRect());
return [r[1].left + r[1].width / 2, r[1].top + r[1].height / 4, r[0].top + 2];)";

void GlisserUnOngletTrentePages(benchmark::State& state) {
    asio::io_context io;
    auto chromium = banc::ouvrir_chromium(io, state);
    if (!chromium)
        return;
    vue::PontNavigateur pont(*chromium->navigateur);
    ui::Renderer renderer(io.get_executor(), *chromium->backend);
    renderer.mount(ui::component(BancBarre, vue::ContextePont{&pont}));
    auto evaluer = [&](std::string script) { return chromium->evaluer(std::move(script)); };
    auto souris_attendue = [&](json::Value p) {
        chromium->appeler("Input.dispatchMouseEvent", std::move(p));
    };
    chromium->attendre("return document.querySelectorAll('[data-testid=\"page-onglet\"]')"
                       ".length === 30;");

    for (auto _ : state) {
        std::vector<double> durees;
        for (int i = 0; i < 20; ++i) {
            auto r = evaluer(ARMER);
            if (!r || !r->is_array()) {
                state.SkipWithError("barre absente");
                return;
            }
            const double x = (*r)[0].get<double>(), y0 = (*r)[1].get<double>(),
                         y1 = (*r)[2].get<double>();
            souris_attendue(banc::souris("mouseMoved", x, y0, false));
            souris_attendue(banc::souris("mousePressed", x, y0, true));
            for (int k = 1; k <= 10; ++k)
                souris_attendue(banc::souris("mouseMoved", x, y0 + (y1 - y0) * k / 10, true));
            souris_attendue(banc::souris("mouseReleased", x, y1, true));
            auto d = evaluer("return await window.__mesure;");
            if (!d || !d->is_number() || d->get<double>() < 0) {
                state.SkipWithError("la barre n'a pas été rangée");
                return;
            }
            durees.push_back(d->get<double>());
            banc::tourner(io, std::chrono::milliseconds(50));
        }
        banc::noter_centiles(state, durees);
    }
    renderer.unmount();
}
BENCHMARK(GlisserUnOngletTrentePages)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ormelis::designer
