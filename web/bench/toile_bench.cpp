// The page canvas under a drag, in headless Chromium with the program's style sheet, over the
// faithful preview of the demonstration quote; one box dragged by real mouse events (DevTools
// Input.dispatchMouseEvent), the magnetic guides off so that every move of 1 mm changes the box.
// Three pages: 40 text blocks (quarante_blocs, block e12 dragged); the lines-table page of the
// household stand-in's "Cahier en quatre pages" with the lines table dragged (cahier_tableau) or
// the small text block above it (cahier_note).
//
// DeplacerUneBoite: 200 moves, each awaited; the page times from the pointermove event to the
// box's data-x attribute changed and the preview drawn again (it follows every move) and laid
// out. Counters: p50_ms, p95_ms, max_ms; the medians of its legs, aller_p50_ms (to the batch),
// lot_p50_ms (the batch applied) and mise_en_page_p50_ms (the layout); apercu_octets, the
// preview's HTML; rafale_envois and rafale_ecritures: 100 moves sent without waiting,
// and how many template writes the program made of them (the page keeps only the newest move
// while one is unanswered). RenderPage40 and RenderPageCahier: the preview's page HTML alone.

#include "banc.hpp"
#include "designer/canvas.hpp"
#include "designer/etat.hpp"
#include "designer/theme.hpp"
#include "render/page.hpp"
#include "ui/renderer.hpp"
#include "ui/scope.hpp"

#include <asio/io_context.hpp>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <vector>

namespace ormelis::designer {
namespace {

std::size_t& ecritures() {
    static std::size_t n = 0;
    return n;
}

// The page on the canvas and the box dragged on it.
struct Scenario {
    kinds::TemplateEntree (*modele)();
    std::size_t page = 0;
    const char* boite = "";
};

const Scenario*& scenario() {
    static const Scenario* s = nullptr;
    return s;
}

ui::Node Banc(ui::Scope& s) {
    EtatEtabli etat(s, {.modele = scenario()->modele(),
                        .page_courante = scenario()->page,
                        .guides = false,
                        .donnees_demo = banc::donnees_demo()});
    ui::use_effect(s, [modele = etat.modele] {
        (void)modele.get();
        ++ecritures();
    });
    etat = ui::provide_context(s, etat);
    return ui::el("div").cls("w-[640px]").child(ui::component(Canvas, etat));
}

// Until the box has moved and the preview is drawn again (the program sends both in one batch),
// then laid out as the next frame would draw it. The promise gives the whole time, and its three
// legs: from the event to the batch (the event's way to the program over DevTools, the render,
// the diff, the batch's way back), the batch applied, the layout.
constexpr const char* ARMER = R"(
const b = document.querySelector('[data-testid="boite-element"][data-element-id="' + window.__boite + '"]');
const a = document.querySelector('[data-testid="apercu-fidele"]');
window.__mesure = new Promise((fini) => {
  let t = null, boite = false, apercu = false;
  const ecouter = () => { t = performance.now(); window.removeEventListener('pointermove', ecouter, true); };
  window.addEventListener('pointermove', ecouter, true);
  const mo = new MutationObserver((changes) => {
    for (const c of changes) {
      if (c.target === b) boite = true; else apercu = true;
    }
    if (boite && apercu) {
      mo.disconnect();
      a.firstElementChild.getBoundingClientRect();
      const fin = performance.now(), lot = window.__lot;
      fini([fin - t, lot.debut - t, lot.fin - lot.debut, fin - lot.fin]);
    }
  });
  mo.observe(b, {attributes: true, attributeFilter: ['data-x']});
  mo.observe(a, {childList: true, subtree: true, attributes: true, characterData: true});
  setTimeout(() => { mo.disconnect(); fini(-1); }, 2000);
});
return true;)";

void DeplacerUneBoite(benchmark::State& state, const Scenario& choisi) {
    scenario() = &choisi;
    asio::io_context io;
    auto chromium = banc::ouvrir_chromium(io, state);
    if (!chromium)
        return;
    ui::Renderer renderer(io.get_executor(), *chromium->backend);
    renderer.mount(ui::component(Banc));
    auto evaluer = [&](std::string script) { return chromium->evaluer(std::move(script)); };
    auto souris_attendue = [&](json::Value p) {
        chromium->appeler("Input.dispatchMouseEvent", std::move(p));
    };
    chromium->attendre("const a = document.querySelector('[data-testid=\"apercu-fidele\"]');"
                       "return !!a && a.style.transform !== 'scale(0)';");
    (void)evaluer(fmt::format("window.__boite = '{}'; return true;", choisi.boite));
    auto r =
        evaluer("const r = document.querySelector('[data-element-id=\"' + window.__boite + "
                "'\"]').getBoundingClientRect(); const f = document.getElementById('etabli-canvas')"
                ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2, "
                "f.width];");
    if (!r || !r->is_array()) {
        state.SkipWithError("canvas absent");
        return;
    }
    const double x0 = (*r)[0].get<double>(), y0 = (*r)[1].get<double>();
    const double px_par_mm = (*r)[2].get<double>() / 210;
    // When the page applied the last edit batch.
    (void)evaluer(R"(
const applier = window.__ormelisApplier;
const appliquer = applier.appliquer;
applier.appliquer = (lot) => {
  const debut = performance.now();
  try { return appliquer(lot); } finally { window.__lot = {debut, fin: performance.now()}; }
};
return true;)");

    for (auto _ : state) {
        souris_attendue(banc::souris("mouseMoved", x0, y0, false));
        souris_attendue(banc::souris("mousePressed", x0, y0, true));
        banc::tourner(io, std::chrono::milliseconds(50));
        banc::MesuresEnQuatre mesures;
        double x = x0;
        for (int i = 0; i < 200; ++i) {
            (void)evaluer(ARMER);
            // Back and forth over 40 mm, 1 mm per move.
            x += ((i / 40) % 2 == 0 ? 1 : -1) * px_par_mm;
            souris_attendue(banc::souris("mouseMoved", x, y0, true));
            auto d = evaluer("return await window.__mesure;");
            if (!d || !mesures.ajouter(*d)) {
                state.SkipWithError("mesure impossible");
                return;
            }
        }
        if (!mesures.noter(state))
            return;
        if (auto html = evaluer("return document.querySelector('[data-testid=\"apercu-fidele\"]')"
                                ".innerHTML.length;");
            html && html->is_number())
            state.counters["apercu_octets"] = html->get<double>();

        souris_attendue(banc::souris("mouseReleased", x, y0, true));

        // A burst the program cannot keep up with.
        banc::tourner(io, std::chrono::milliseconds(50));
        souris_attendue(banc::souris("mousePressed", x, y0, true));
        banc::tourner(io, std::chrono::milliseconds(50));
        const std::size_t avant = ecritures();
        for (int i = 0; i < 100; ++i)
            chromium->navigateur->envoyer(
                "Input.dispatchMouseEvent",
                banc::souris("mouseMoved", x + (i + 1) * px_par_mm, y0, true));
        banc::tourner(io, std::chrono::milliseconds(1000));
        state.counters["rafale_envois"] = 100;
        state.counters["rafale_ecritures"] = static_cast<double>(ecritures() - avant);
        souris_attendue(banc::souris("mouseReleased", x + 100 * px_par_mm, y0, true));
        banc::tourner(io, std::chrono::milliseconds(50));
    }
    renderer.unmount();
}
const Scenario quarante_blocs{banc::modele_quarante_blocs, 0, "e12"};
const Scenario cahier_tableau{banc::modele_cahier, 1, "lignes-cahier"};
const Scenario cahier_note{banc::modele_cahier, 1, "note-cahier"};
BENCHMARK_CAPTURE(DeplacerUneBoite, quarante_blocs, quarante_blocs)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeplacerUneBoite, cahier_tableau, cahier_tableau)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeplacerUneBoite, cahier_note, cahier_note)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void RenderPage40(benchmark::State& state) {
    const auto modele = banc::modele_quarante_blocs();
    const auto donnees = banc::donnees_demo();
    const auto theme = theme_par_defaut();
    for (auto _ : state)
        benchmark::DoNotOptimize(render::render_page(modele.pages[0].elements, theme, donnees));
}
BENCHMARK(RenderPage40)->Unit(benchmark::kMicrosecond);

// The lines-table page of the stand-in's "Cahier en quatre pages", whole.
void RenderPageCahier(benchmark::State& state) {
    const auto modele = banc::modele_cahier();
    const auto donnees = banc::donnees_demo();
    const auto theme = *modele.theme_config;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            render::render_page(modele.pages[1].elements, theme, donnees, render::RichText::Held));
}
BENCHMARK(RenderPageCahier)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ormelis::designer
