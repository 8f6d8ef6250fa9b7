// The round trip from an event in the page to its edit applied, in headless Chromium: a click
// on a list of 1,000 keyed rows changes one row; the page times from the click to the row's
// new text.

#include "banc.hpp"
#include "ui/renderer.hpp"
#include "ui/scope.hpp"

#include <asio/io_context.hpp>
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <string>
#include <vector>

namespace ormelis::ui {
namespace {

struct Row {
    int id;
    std::string label;
    bool operator==(const Row&) const = default;
};

struct RowProps {
    Row row;
    bool operator==(const RowProps&) const = default;
};

Node RowView(Scope&, const RowProps& p) {
    return el("tr").children(el("td").text(std::to_string(p.row.id)),
                             el("td").testid(p.row.id == 500 ? "cible" : "").text(p.row.label));
}

struct TableProps {
    Signal<std::vector<Row>> rows;
    bool operator==(const TableProps&) const = default;
};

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

void ClickToEditInChromium(benchmark::State& state) {
    asio::io_context io;
    auto chromium = banc::ouvrir_chromium(io, state);
    if (!chromium)
        return;
    Renderer renderer(io.get_executor(), *chromium->backend);
    std::vector<Row> rows;
    for (int i = 0; i < 1000; ++i) {
        rows.push_back({i, fmt::format("ligne {}", i)});
    }
    Signal<std::vector<Row>> signal(rows);
    renderer.mount(component(TableView, TableProps{signal}));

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
    for (auto _ : state) {
        auto ms = chromium->evaluer(script);
        if (!ms || !ms->is_number()) {
            state.SkipWithError("mesure impossible");
            break;
        }
        state.SetIterationTime(ms->get<double>() / 1000.0);
    }
}
BENCHMARK(ClickToEditInChromium)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
} // namespace ormelis::ui
