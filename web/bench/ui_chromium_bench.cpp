// The round trip from an event in the page to its edit applied, in headless Chromium: a click
// on a list of 1,000 keyed rows changes one row; the page times from the click to the row's
// new text.

#include "ui/renderer.hpp"
#include "ui/scope.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/navigateur.hpp"
#include "vue/web_view_backend.hpp"

#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <vector>

namespace ormelis::ui {
namespace {

// One handler at a time until the task ends: a live Navigateur keeps the context busy, so
// run() would not return.
template <class T>
T run(asio::io_context& io, asio::awaitable<T> task) {
    // Holds the task's result; the loop below ends as soon as the completion handler fills it.
    std::optional<T> out;
    // With the guard, run_one() waits for the next handler instead of returning 0 when the queue
    // is briefly empty.
    auto guard = asio::make_work_guard(io);
    asio::co_spawn(io, std::move(task),
                   [&](std::exception_ptr, T v) { out.emplace(std::move(v)); });
    // A previous call may have left the context stopped; restart() lets run_one() dispatch again.
    io.restart();
    while (!out && io.run_one() != 0) {
    }
    return std::move(*out);
}

struct Row {
    int id;
    std::string label;
    bool operator==(const Row&) const = default;
};

struct RowProps {
    Row row;
    bool operator==(const RowProps&) const = default;
};

// Only row 500's label cell gets the "cible" test id, which is the cell the page script watches;
// every other cell gets an empty one.
Node RowView(Scope&, const RowProps& p) {
    return el("tr").children(el("td").text(std::to_string(p.row.id)),
                             el("td").testid(p.row.id == 500 ? "cible" : "").text(p.row.label));
}

struct TableProps {
    Signal<std::vector<Row>> rows;
    bool operator==(const TableProps&) const = default;
};

// The button's handler appends "!" to row 500's label through the signal, so each click changes
// exactly that row's text.
Node TableView(Scope&, const TableProps& p) {
    std::vector<Node> items;
    for (const auto& r : p.rows.get()) {
        items.push_back(component(RowView, RowProps{r}).key(std::to_string(r.id)));
    }
    auto rows = p.rows;
    return el("div").children(
        el("button").testid("changer").on(
            "click", [rows](const Event&) { rows.update([](auto& v) { v[500].label += "!"; }); }),
        el("table").child(el("tbody").children(std::move(items))));
}

// Opens headless Chromium, attaches a WebViewBackend to it, mounts the 1,000-row table through it,
// then each iteration runs the timing script inside the page.
void ClickToEditInChromium(benchmark::State& state) {
    asio::io_context io;
    auto nav = run(io, vue::Navigateur::ouvrir(io.get_executor(),
                                               std::make_unique<vue::Chromium>(vue::OptionsChromium{
                                                   .affichage = vue::Affichage::SansTete}),
                                               vue::configuration_fenetre()));
    // If the browser cannot be opened, the run is skipped with the error text from the returned
    // value.
    if (!nav) {
        state.SkipWithError(nav.error().c_str());
        return;
    }
    auto backend = run(io, vue::WebViewBackend::attach(**nav));
    if (!backend) {
        state.SkipWithError(backend.error().c_str());
        return;
    }
    Renderer renderer(io.get_executor(), **backend);
    std::vector<Row> rows;
    for (int i = 0; i < 1000; ++i) {
        rows.push_back({i, fmt::format("ligne {}", i)});
    }
    Signal<std::vector<Row>> signal(rows);
    renderer.mount(component(TableView, TableProps{signal}));

    // The observer is attached before the click, so the edit cannot land unseen; it resolves once
    // the cell's text differs from what it was before the click, and the script returns the
    // milliseconds since t0.
    const std::string script = R"(
const cell = document.querySelector('[data-testid="cible"]');
const before = cell.textContent;
const t0 = performance.now();
await new Promise((resolve) => {
  const mo = new MutationObserver(() => {
    if (cell.textContent !== before) { mo.disconnect(); resolve(); }
  });
  mo.observe(cell, {subtree: true, characterData: true, childList: true});
  document.querySelector('[data-testid="changer"]').click();
});
return performance.now() - t0;)";
    // Each iteration is one evaluated script: one click and the wait for its edit.
    for (auto _ : state) {
        auto ms = run(io, vue::evaluer(**nav, script));
        if (!ms || !ms->is_number()) {
            state.SkipWithError("mesure impossible");
            break;
        }
        // The page gives milliseconds and Google Benchmark expects seconds: 3.2 ms becomes 0.0032
        // s.
        state.SetIterationTime(ms->get<double>() / 1000.0);
    }
}
// Manual time reports only what the page measured, leaving out the DevTools round trip that
// evaluer adds; after 200 iterations the label has gained 200 "!".
BENCHMARK(ClickToEditInChromium)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
} // namespace ormelis::ui
