// The element panel under the keyboard, in headless Chromium with the program's style sheet: the
// canvas of a page of 40 text blocks over the faithful preview of the demonstration quote, and
// beside it the panel of one block (the household stand-in's settings forms), as the workbench
// lays them out. Real key events (DevTools Input.dispatchKeyEvent) go into its "Y (mm)" field,
// Backspace and "6" in turn, so that every key moves the block (86 → 8 → 86 mm).
//
// TaperDansLePanneau: 100 keys, each awaited; the page times from the keydown to the block's
// data-y attribute changed, in the batch that also answers the field. Counters: p50_ms, p95_ms,
// max_ms; the distinct DOM nodes changed over the 100 keys in the panel (panneau_noeuds), in the
// edited block's box (boite_noeuds), in the other boxes (autres_boites_noeuds) and in the preview
// (apercu_noeuds); apercu_ms: after 10 keys in a burst, from the last keydown to the preview's
// last change.

#include "build_render_data.hpp"
#include "designer/actions.hpp"
#include "designer/canvas.hpp"
#include "designer/ecran.hpp"
#include "designer/editeurs.hpp"
#include "designer/panneaux.hpp"
#include "designer/schema.hpp"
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
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace ormelis::designer {
namespace {

namespace fs = std::filesystem;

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

std::string lire(const fs::path& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    std::ostringstream texte;
    texte << flux.rdbuf();
    return texte.str();
}

donnees::RenderData donnees_demo() {
    auto lu =
        json::from_text<donnees::BuildParams>(lire(fs::path(MAISON_DONNEES) / "demo-devis.json"));
    if (!lu)
        std::abort();
    return donnees::build_render_data(*lu);
}

ConfigSchemas schemas_maison() {
    auto lu = lire_config_schemas(lire(fs::path(MAISON_DONNEES) / "config-schema.json"));
    if (!lu)
        std::abort();
    return *lu;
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

// The canvas and the panel of the selected block, as the workbench holds and lays them out.
ui::Node Banc(ui::Scope& s) {
    EtatEtabli etat{
        ui::use_signal(s, EtatChargement{}),
        ui::use_signal(s, std::optional<kinds::TemplateEntree>(modele_40())),
        ui::use_signal(s, std::size_t{0}),
        ui::use_signal(s, std::optional<std::string>("e12")),
        ui::use_signal(s, false),
        ui::use_signal(s, Historique{}),
        ui::use_signal(s, std::optional<ElementDefaults>{}),
        ui::use_signal(s, std::optional<ConfigSchemas>(schemas_maison())),
        ui::use_signal(s, false),
        ui::use_signal(s, std::optional<donnees::RenderData>(donnees_demo())),
        ui::use_signal(s, true),
        ui::use_signal(s, std::optional<std::string>{}),
        ui::use_signal(s, Glissement::Non),
        ui::Memo<std::string>{},
    };
    etat.theme_courant =
        ui::use_memo(s, [modele = etat.modele] { return couleur_principale(modele.get()); });
    etat = ui::provide_context(s, etat);
    auto modifier = ui::use_callback(
        s, std::function<void(std::string, std::optional<json::Value>)>(
               [etat](std::string cle, std::optional<json::Value> valeur) {
                   etat.historique.update([&](Historique& historique) {
                       etat.modele.update([&](std::optional<kinds::TemplateEntree>& modele) {
                           etat.selection.update([&](std::optional<std::string>& selection) {
                               modifier_element(Edition{historique, modele, 0, selection}, cle,
                                                std::move(valeur));
                           });
                       });
                   });
               }));
    auto rien = ui::use_callback(s, std::function<void()>([] {}));

    const auto& modele = etat.modele.get();
    const auto& elements = modele->pages[0].elements;
    const auto choisi = std::ranges::find_if(elements, [](const kinds::TemplateElement& e) {
        return lire_config_texte(e, "id") == "e12";
    });
    return ui::el("div").cls("flex").children(
        ui::el("div").cls("w-[640px]").child(ui::component(Canvas, etat)),
        ui::component(PanneauElement,
                      ProprietesPanneau{*etat.schemas.get(), *choisi, modifier, rien, rien}));
}

// A digit, "Backspace" or "End".
std::vector<json::Value> touche(std::string_view cle) {
    const bool chiffre = cle.size() == 1;
    const int code = chiffre ? static_cast<unsigned char>(cle[0]) : cle == "End" ? 35 : 8;
    json::Value bas = {{"type", chiffre ? "keyDown" : "rawKeyDown"},
                       {"key", cle},
                       {"code", chiffre ? fmt::format("Digit{}", cle) : std::string(cle)},
                       {"windowsVirtualKeyCode", code},
                       {"nativeVirtualKeyCode", code}};
    if (chiffre) {
        bas["text"] = cle;
        bas["unmodifiedText"] = cle;
    }
    json::Value haut = {{"type", "keyUp"},
                        {"key", cle},
                        {"code", bas["code"]},
                        {"windowsVirtualKeyCode", code},
                        {"nativeVirtualKeyCode", code}};
    return {bas, haut};
}

double centile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

// The nodes changed, by region, kept in window.__zones; the next keydown's time in __t.
constexpr const char* OBSERVER = R"(
const boite = () => document.querySelector('[data-testid="boite-element"][data-element-id="e12"]');
window.__zones = {panneau: new Set(), boite: new Set(), autres: new Set(), apercu: new Set()};
window.__t = null;
window.addEventListener('keydown', () => { window.__t = performance.now(); }, true);
const zone = (n) => {
  const e = n.nodeType === 1 ? n : n.parentElement;
  if (!e) return null;
  if (e.closest('[data-testid="panneau-element"]')) return 'panneau';
  if (e.closest('[data-testid="apercu-fidele"]')) return 'apercu';
  const b = e.closest('[data-testid="boite-element"]');
  if (b) return b.dataset.elementId === 'e12' ? 'boite' : 'autres';
  return null;
};
new MutationObserver((records) => {
  for (const r of records) {
    const z = zone(r.target);
    if (z) window.__zones[z].add(r.target);
    window.__derniere = z === 'apercu' ? performance.now() : window.__derniere;
  }
}).observe(document.body, {attributes: true, childList: true, subtree: true,
                           characterData: true});
return true;)";

constexpr const char* ARMER = R"(
const b = document.querySelector('[data-testid="boite-element"][data-element-id="e12"]');
const avant = b.dataset.y;
window.__mesure = new Promise((fini) => {
  const mo = new MutationObserver(() => {
    if (b.dataset.y === avant) return;
    mo.disconnect();
    fini(performance.now() - window.__t);
  });
  mo.observe(b, {attributes: true, attributeFilter: ['data-y']});
  setTimeout(() => { mo.disconnect(); fini(-1); }, 2000);
});
return true;)";

void TaperDansLePanneau(benchmark::State& state) {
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
    auto taper = [&](std::string_view cle) {
        for (auto& e : touche(cle))
            (void)run(io, (*nav)->appeler("Input.dispatchKeyEvent", std::move(e)));
    };
    for (int i = 0; i < 500; ++i) {
        auto pret = evaluer("const a = document.querySelector('[data-testid=\"apercu-fidele\"]');"
                            "return !!a && a.style.transform !== 'scale(0)' && "
                            "!!document.querySelector('[data-testid=\"position-y\"]');");
        if (pret && *pret == json::Value(true))
            break;
        tourner(io, std::chrono::milliseconds(10));
    }
    auto place = evaluer("const c = document.querySelector('[data-testid=\"position-y\"]');"
                         "c.focus(); return c.value;");
    if (!place || *place != json::Value("86")) {
        state.SkipWithError("champ Y absent");
        return;
    }
    (void)evaluer(OBSERVER);
    // The caret at the end of the field: a number field takes no selection range.
    taper("End");

    for (auto _ : state) {
        (void)evaluer("for (const s of Object.values(window.__zones)) s.clear(); return true;");
        std::vector<double> durees;
        constexpr int touches = 100;
        for (int i = 0; i < touches; ++i) {
            (void)evaluer(ARMER);
            taper(i % 2 == 0 ? "Backspace" : "6");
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
        tourner(io, std::chrono::milliseconds(200));
        auto zones = evaluer("const z = window.__zones; return [z.panneau.size, z.boite.size, "
                             "z.autres.size, z.apercu.size];");
        if (zones && zones->is_array()) {
            state.counters["panneau_noeuds"] = (*zones)[0].get<double>();
            state.counters["boite_noeuds"] = (*zones)[1].get<double>();
            state.counters["autres_boites_noeuds"] = (*zones)[2].get<double>();
            state.counters["apercu_noeuds"] = (*zones)[3].get<double>();
        }

        // A burst of 10 keys, then the time from the last keydown to the preview's last change.
        (void)evaluer("window.__derniere = null; return true;");
        for (int i = 0; i < 10; ++i)
            for (auto& e : touche(i % 2 == 0 ? "Backspace" : "6"))
                (*nav)->envoyer("Input.dispatchKeyEvent", std::move(e));
        tourner(io, std::chrono::milliseconds(1000));
        auto apercu = evaluer("return window.__derniere === null ? -1 : window.__derniere - "
                              "window.__t;");
        if (apercu && apercu->is_number())
            state.counters["apercu_ms"] = apercu->get<double>();
        auto fin = evaluer("return document.querySelector('[data-testid=\"boite-element\"]"
                           "[data-element-id=\"e12\"]').dataset.y;");
        if (!fin || *fin != json::Value("86"))
            state.SkipWithError("la boîte n'a pas suivi la rafale");
    }
    renderer.unmount();
}
BENCHMARK(TaperDansLePanneau)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ormelis::designer
