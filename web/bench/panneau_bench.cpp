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

#include "banc.hpp"
#include "designer/actions.hpp"
#include "designer/canvas.hpp"
#include "designer/editeurs.hpp"
#include "designer/etat.hpp"
#include "designer/panneaux.hpp"
#include "designer/schema.hpp"
#include "ui/renderer.hpp"
#include "ui/scope.hpp"

#include <algorithm>
#include <asio/io_context.hpp>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <vector>

namespace ormelis::designer {
namespace {

namespace fs = std::filesystem;

ConfigSchemas schemas_maison() {
    auto lu = lire_config_schemas(banc::lire(fs::path(MAISON_DONNEES) / "config-schema.json"));
    if (!lu)
        std::abort();
    return *lu;
}

// The page on the canvas and the element selected on it.
struct Scenario {
    kinds::TemplateEntree (*modele)();
    std::size_t page = 0;
    const char* selection = "";
};

const Scenario*& scenario() {
    static const Scenario* s = nullptr;
    return s;
}

// The canvas and the panel of the selected element, as the workbench holds and lays them out.
ui::Node Banc(ui::Scope& s) {
    EtatEtabli etat(s, {.modele = scenario()->modele(),
                        .page_courante = scenario()->page,
                        .selection = std::string(scenario()->selection),
                        .guides = false,
                        .schemas = schemas_maison(),
                        .donnees_demo = banc::donnees_demo()});
    etat = ui::provide_context(s, etat);
    auto modifier = ui::use_callback(
        s, std::function<void(std::string, std::optional<json::Value>)>(
               [etat](std::string cle, std::optional<json::Value> valeur) {
                   editer(etat, [&](Edition e) { modifier_element(e, cle, std::move(valeur)); });
               }));
    auto retoucher = ui::use_callback(
        s, std::function<void(std::string, Retouche)>([etat](std::string cle, Retouche retouche) {
            editer(etat, [&](Edition e) { modifier_element(e, cle, retouche); });
        }));
    auto rien = ui::use_callback(s, std::function<void()>([] {}));

    const auto& modele = etat.modele.get();
    const auto& elements = modele->pages[scenario()->page].elements;
    const auto choisi = std::ranges::find_if(elements, [](const kinds::TemplateElement& e) {
        return lire_config_texte(e, "id") == scenario()->selection;
    });
    return ui::el("div").cls("flex").children(
        ui::el("div").cls("w-[640px]").child(ui::component(Canvas, etat)),
        ui::component(PanneauElement, ProprietesPanneau{*etat.schemas.get(), *choisi, modifier,
                                                        retoucher, rien, rien}));
}

// A digit, a lower-case letter, "Backspace" or "End".
std::vector<json::Value> touche(std::string_view cle) {
    const bool chiffre = cle.size() == 1;
    const bool lettre = chiffre && cle[0] >= 'a' && cle[0] <= 'z';
    const int code = lettre         ? cle[0] - 'a' + 'A'
                     : chiffre      ? static_cast<unsigned char>(cle[0])
                     : cle == "End" ? 35
                                    : 8;
    const std::string nom = lettre    ? fmt::format("Key{}", static_cast<char>(code))
                            : chiffre ? fmt::format("Digit{}", cle)
                                      : std::string(cle);
    json::Value bas = {{"type", chiffre ? "keyDown" : "rawKeyDown"},
                       {"key", cle},
                       {"code", nom},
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

const Scenario quarante_blocs{banc::modele_quarante_blocs, 0, "e12"};
const Scenario cahier{banc::modele_cahier, 1, "lignes-cahier"};

void TaperDansLePanneau(benchmark::State& state) {
    scenario() = &quarante_blocs;
    asio::io_context io;
    auto chromium = banc::ouvrir_chromium(io, state);
    if (!chromium)
        return;
    ui::Renderer renderer(io.get_executor(), *chromium->backend);
    renderer.mount(ui::component(Banc));
    auto evaluer = [&](std::string script) { return chromium->evaluer(std::move(script)); };
    auto taper = [&](std::string_view cle) {
        for (auto& e : touche(cle))
            chromium->appeler("Input.dispatchKeyEvent", std::move(e));
    };
    chromium->attendre("const a = document.querySelector('[data-testid=\"apercu-fidele\"]');"
                       "return !!a && a.style.transform !== 'scale(0)' && "
                       "!!document.querySelector('[data-testid=\"position-y\"]');");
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
        banc::noter_centiles(state, durees);
        banc::tourner(io, std::chrono::milliseconds(200));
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
                chromium->navigateur->envoyer("Input.dispatchKeyEvent", std::move(e));
        banc::tourner(io, std::chrono::milliseconds(1000));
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

// Until the preview's lines table shows the label as typed, then laid out.
constexpr const char* ARMER_LISTE = R"(
const a = document.querySelector('[data-testid="apercu-fidele"]');
const champ = document.querySelector('[data-testid="ligne-libelle"]');
window.__mesure = new Promise((fini) => {
  const mo = new MutationObserver(() => {
    const t = a.querySelector('[data-element-type="quoteLinesTable"]')?.textContent ?? '';
    if (!t.includes(champ.value) || t.includes(champ.value + 'x')) return;
    mo.disconnect();
    a.firstElementChild.getBoundingClientRect();
    const fin = performance.now(), lot = window.__lot;
    fini([fin - window.__t, lot.debut - window.__t, lot.fin - lot.debut, fin - lot.fin]);
  });
  mo.observe(a, {attributes: true, childList: true, subtree: true, characterData: true});
  setTimeout(() => { mo.disconnect(); fini(-1); }, 2000);
});
return true;)";

void TaperDansLaListe(benchmark::State& state) {
    scenario() = &cahier;
    asio::io_context io;
    auto chromium = banc::ouvrir_chromium(io, state);
    if (!chromium)
        return;
    ui::Renderer renderer(io.get_executor(), *chromium->backend);
    renderer.mount(ui::component(Banc));
    auto evaluer = [&](std::string script) { return chromium->evaluer(std::move(script)); };
    auto taper = [&](std::string_view cle) {
        for (auto& e : touche(cle))
            chromium->appeler("Input.dispatchKeyEvent", std::move(e));
    };
    chromium->attendre("const a = document.querySelector('[data-testid=\"apercu-fidele\"]');"
                       "return !!a && a.style.transform !== 'scale(0)' && "
                       "!!document.querySelector('[data-testid=\"ligne-libelle\"]');");
    auto libelle = evaluer("const c = document.querySelector('[data-testid=\"ligne-libelle\"]');"
                           "c.focus(); window.addEventListener('keydown', () => "
                           "{ window.__t = performance.now(); }, true); return c.value;");
    if (!libelle || !libelle->is_string() || libelle->get<std::string>().empty()) {
        state.SkipWithError("libellé de colonne absent");
        return;
    }
    taper("End");
    banc::tourner(io, std::chrono::milliseconds(100));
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
        banc::MesuresEnQuatre mesures;
        for (int i = 0; i < 100; ++i) {
            (void)evaluer(ARMER_LISTE);
            taper(i % 2 == 0 ? "x" : "Backspace");
            auto d = evaluer("return await window.__mesure;");
            if (!d || !mesures.ajouter(*d)) {
                state.SkipWithError("mesure impossible");
                return;
            }
        }
        if (!mesures.noter(state))
            return;
    }
    renderer.unmount();
}
BENCHMARK(TaperDansLaListe)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ormelis::designer
