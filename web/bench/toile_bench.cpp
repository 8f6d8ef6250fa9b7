// The page canvas under a drag, in headless Chromium with the program's style sheet: a page of 40
// text blocks over the faithful preview of the demonstration quote, one block dragged by real
// mouse events (DevTools Input.dispatchMouseEvent), the magnetic guides off so that every move
// of 1 mm changes the box.
//
// DeplacerUneBoite: 200 moves, each awaited; the page times from the pointermove event to the
// box's data-x attribute changed. Counters: p50_ms, p95_ms, max_ms; apercu_ms, from the release
// to the preview drawn again; rafale_envois and rafale_ecritures: 100 moves sent without waiting,
// and how many template writes the program made of them (the page keeps only the newest move
// while one is unanswered). RenderPage40: the preview's page HTML alone.

#include "build_render_data.hpp"
#include "designer/canvas.hpp"
#include "designer/ecran.hpp"
#include "render/page.hpp"
#include "ui/renderer.hpp"
#include "ui/scope.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/navigateur.hpp"
#include "vue/web_view_backend.hpp"

#include "json/reader.hpp"
#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace ormelis::designer {
namespace {

template <class T>
T run(asio::io_context& io, asio::awaitable<T> task) {
    std::optional<T> out;
    auto guard = asio::make_work_guard(io);
    asio::co_spawn(io, std::move(task),
                   [&](std::exception_ptr, T v) { out.emplace(std::move(v)); });
    io.restart();
    while (!out && io.run_one() != 0) {
    }
    return std::move(*out);
}

void tourner(asio::io_context& io, std::chrono::milliseconds duree) {
    auto guard = asio::make_work_guard(io);
    io.restart();
    io.run_for(duree);
}

donnees::RenderData donnees_demo() {
    std::ifstream flux(std::filesystem::path(MAISON_DONNEES) / "demo-devis.json");
    std::ostringstream texte;
    texte << flux.rdbuf();
    auto lu = json::from_text<donnees::BuildParams>(texte.str());
    if (!lu)
        std::abort();
    return donnees::build_render_data(*lu);
}

kinds::TemplateEntree modele_40() {
    json::Value elements = json::Value::array();
    for (int i = 0; i < 40; ++i)
        elements.push_back({{"id", fmt::format("e{:02}", i)},
                            {"type", "text"},
                            {"x", 12 + (i % 5) * 38},
                            {"y", 20 + (i / 5) * 33},
                            {"w", 30},
                            {"h", 12},
                            {"html", fmt::format("<p>Bloc {} du devis</p>", i)}});
    const json::Value modele = {
        {"key", "banc"},
        {"type", "quote"},
        {"pages",
         {{{"pageType", "content"}, {"title", "P"}, {"enabled", true}, {"elements", elements}}}}};
    // The reader reads the text in place: it must outlive it.
    const std::string texte = json::write_compact(modele);
    json::TextReader lecteur(texte);
    auto lu = kinds::read_template_entree(lecteur);
    if (!lu)
        std::abort();
    return *lu;
}

std::size_t& ecritures() {
    static std::size_t n = 0;
    return n;
}

ui::Node Banc(ui::Scope& s) {
    EtatEtabli etat{
        ui::use_signal(s, EtatChargement{}),
        ui::use_signal(s, std::optional<kinds::TemplateEntree>(modele_40())),
        ui::use_signal(s, std::size_t{0}),
        ui::use_signal(s, std::optional<std::string>{}),
        ui::use_signal(s, false),
        ui::use_signal(s, Historique{}),
        ui::use_signal(s, std::optional<ElementDefaults>{}),
        ui::use_signal(s, std::optional<ConfigSchemas>{}),
        ui::use_signal(s, false),
        ui::use_signal(s, std::optional<donnees::RenderData>(donnees_demo())),
        ui::use_signal(s, true),
        ui::use_signal(s, std::optional<std::string>{}),
        ui::use_signal(s, Glissement::Non),
        ui::Memo<std::string>{},
    };
    etat.theme_courant =
        ui::use_memo(s, [modele = etat.modele] { return couleur_principale(modele.get()); });
    ui::use_effect(s, [modele = etat.modele] {
        (void)modele.get();
        ++ecritures();
    });
    etat = ui::provide_context(s, etat);
    return ui::el("div").cls("w-[640px]").child(ui::component(Canvas, etat));
}

json::Value souris(const char* type, double x, double y, bool gauche) {
    return {{"type", type},
            {"x", x},
            {"y", y},
            {"button", gauche ? "left" : "none"},
            {"buttons", gauche && std::string_view(type) != "mouseReleased" ? 1 : 0},
            {"clickCount", gauche && std::string_view(type) != "mouseMoved" ? 1 : 0},
            {"pointerType", "mouse"}};
}

double centile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

constexpr const char* ARMER = R"(
const b = document.querySelector('[data-testid="boite-element"][data-element-id="e12"]');
window.__mesure = new Promise((fini) => {
  let t = null;
  const ecouter = () => { t = performance.now(); window.removeEventListener('pointermove', ecouter, true); };
  window.addEventListener('pointermove', ecouter, true);
  const mo = new MutationObserver(() => { mo.disconnect(); fini(performance.now() - t); });
  mo.observe(b, {attributes: true, attributeFilter: ['data-x']});
  setTimeout(() => { mo.disconnect(); fini(-1); }, 2000);
});
return true;)";

void DeplacerUneBoite(benchmark::State& state) {
    asio::io_context io;
    auto nav = run(io, vue::Navigateur::ouvrir(io.get_executor(),
                                               std::make_unique<vue::Chromium>(vue::OptionsChromium{
                                                   .affichage = vue::Affichage::SansTete}),
                                               vue::configuration_fenetre()));
    if (!nav) {
        state.SkipWithError(nav.error().c_str());
        return;
    }
    auto backend = run(io, vue::WebViewBackend::attach(**nav));
    if (!backend) {
        state.SkipWithError(backend.error().c_str());
        return;
    }
    ui::Renderer renderer(io.get_executor(), **backend);
    renderer.mount(ui::component(Banc));
    auto evaluer = [&](std::string script) {
        return run(io, vue::evaluer(**nav, std::move(script)));
    };
    auto souris_attendue = [&](json::Value p) {
        (void)run(io, (*nav)->appeler("Input.dispatchMouseEvent", std::move(p)));
    };
    for (int i = 0; i < 500; ++i) {
        auto pret = evaluer("const a = document.querySelector('[data-testid=\"apercu-fidele\"]');"
                            "return !!a && a.style.transform !== 'scale(0)';");
        if (pret && *pret == json::Value(true))
            break;
        tourner(io, std::chrono::milliseconds(10));
    }
    auto r = evaluer("const r = document.querySelector('[data-element-id=\"e12\"]')"
                     ".getBoundingClientRect(); const f = document.getElementById('etabli-canvas')"
                     ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2, "
                     "f.width];");
    if (!r || !r->is_array()) {
        state.SkipWithError("canvas absent");
        return;
    }
    const double x0 = (*r)[0].get<double>(), y0 = (*r)[1].get<double>();
    const double px_par_mm = (*r)[2].get<double>() / 210;

    for (auto _ : state) {
        souris_attendue(souris("mouseMoved", x0, y0, false));
        souris_attendue(souris("mousePressed", x0, y0, true));
        tourner(io, std::chrono::milliseconds(50));
        std::vector<double> durees;
        double x = x0;
        for (int i = 0; i < 200; ++i) {
            (void)evaluer(ARMER);
            // Back and forth over 40 mm, 1 mm per move.
            x += ((i / 40) % 2 == 0 ? 1 : -1) * px_par_mm;
            souris_attendue(souris("mouseMoved", x, y0, true));
            auto d = evaluer("return await window.__mesure;");
            if (!d || !d->is_number()) {
                state.SkipWithError("mesure impossible");
                return;
            }
            if (d->get<double>() >= 0)
                durees.push_back(d->get<double>());
        }
        if (durees.empty()) {
            state.SkipWithError("aucune mesure");
            return;
        }
        state.counters["mesures"] = static_cast<double>(durees.size());
        state.counters["p50_ms"] = centile(durees, 0.5);
        state.counters["p95_ms"] = centile(durees, 0.95);
        state.counters["max_ms"] = centile(durees, 1.0);

        // The release, and the preview drawn again on the final template.
        (void)evaluer(R"(
const a = document.querySelector('[data-testid="apercu-fidele"]');
window.__apercu = new Promise((fini) => {
  const t = performance.now();
  const mo = new MutationObserver(() => { mo.disconnect(); fini(performance.now() - t); });
  mo.observe(a, {childList: true, subtree: true, characterData: true});
  setTimeout(() => fini(-1), 2000);
});
return true;)");
        souris_attendue(souris("mouseReleased", x, y0, true));
        auto apercu = evaluer("return await window.__apercu;");
        if (apercu && apercu->is_number())
            state.counters["apercu_ms"] = apercu->get<double>();

        // A burst the program cannot keep up with.
        tourner(io, std::chrono::milliseconds(50));
        souris_attendue(souris("mousePressed", x, y0, true));
        tourner(io, std::chrono::milliseconds(50));
        const std::size_t avant = ecritures();
        for (int i = 0; i < 100; ++i)
            (*nav)->envoyer("Input.dispatchMouseEvent",
                            souris("mouseMoved", x + (i + 1) * px_par_mm, y0, true));
        tourner(io, std::chrono::milliseconds(1000));
        state.counters["rafale_envois"] = 100;
        state.counters["rafale_ecritures"] = static_cast<double>(ecritures() - avant);
        souris_attendue(souris("mouseReleased", x + 100 * px_par_mm, y0, true));
        tourner(io, std::chrono::milliseconds(50));
    }
    renderer.unmount();
}
BENCHMARK(DeplacerUneBoite)->Iterations(1)->Unit(benchmark::kMillisecond);

void RenderPage40(benchmark::State& state) {
    const auto modele = modele_40();
    const auto donnees = donnees_demo();
    const auto theme = theme_par_defaut();
    for (auto _ : state)
        benchmark::DoNotOptimize(render::render_page(modele.pages[0].elements, theme, donnees));
}
BENCHMARK(RenderPage40)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ormelis::designer
