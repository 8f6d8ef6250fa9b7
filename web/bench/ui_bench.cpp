// The cost of one event on a list of 1,000 keyed rows where one row changes: the handler, the
// render pass, the diff and the batch, on the in-memory document (no browser).

#include "memory_document.hpp"
#include "ui/renderer.hpp"
#include "ui/scope.hpp"

#include <asio/io_context.hpp>
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <string>
#include <vector>

namespace ormelis::ui {
namespace {

// Defaulted equality compares id and label, so after a click only the RowProps holding row 500
// differs from its previous value.
struct Row {
    int id;
    std::string label;
    bool operator==(const Row&) const = default;
};

struct RowProps {
    Row row;
    bool operator==(const RowProps&) const = default;
};

// One table row per Row: the id in the first cell, the label in the second.
Node RowView(Scope&, const RowProps& p) {
    return el("tr").children(el("td").text(std::to_string(p.row.id)), el("td").text(p.row.label));
}

struct TableProps {
    Signal<std::vector<Row>> rows;
    bool operator==(const TableProps&) const = default;
};

// Reads the whole row vector from the signal and builds one RowView per row, keyed by the row's
// id; ids 0 to 999 are distinct, so every key is unique.
Node TableView(Scope&, const TableProps& p) {
    std::vector<Node> items;
    const auto& rows = p.rows.get();
    items.reserve(rows.size());
    for (const auto& r : rows) {
        items.push_back(component(RowView, RowProps{r}).key(std::to_string(r.id)));
    }
    auto rows_signal = p.rows;
    return el("div").children(el("button").testid("changer").on("click",
                                                                [rows_signal](const Event&) {
                                                                    rows_signal.update([](auto& v) {
                                                                        // Needs at least 501 rows; each click adds one "!",
                                                                        // so "ligne 500" becomes "ligne 500!", then "ligne
                                                                        // 500!!", and the row always differs from the last
                                                                        // render.
                                                                        v[500].label += "!";
                                                                    });
                                                                }),
                              el("table").child(el("tbody").children(std::move(items))));
}

// Each iteration times one click plus draining every handler it queued: the signal update, the
// render pass, the diff and the batch written to the in-memory document.
void OneRowOfAThousandChanges(benchmark::State& state) {
    asio::io_context io;
    MemoryDocument doc;
    Renderer renderer(io.get_executor(), doc);
    std::vector<Row> rows;
    for (int i = 0; i < 1000; ++i) {
        rows.push_back({i, fmt::format("ligne {}", i)});
    }
    Signal<std::vector<Row>> signal(rows);
    renderer.mount(component(TableView, TableProps{signal}));
    auto* button = doc.find_testid("changer");
    for (auto _ : state) {
        doc.click(*button);
        // poll() returns once the queue is empty, which leaves the context stopped; restart()
        // clears that so the next poll() runs the work this click queued.
        io.restart();
        io.poll();
    }
    // Outside the timing loop: earlier batches are dropped, then one more click, so the "edits"
    // counter is the size of the batch that single change produced.
    doc.clear_batches();
    doc.click(*button);
    io.restart();
    io.poll();
    state.counters["edits"] = static_cast<double>(doc.batches().back().edits.size());
}
BENCHMARK(OneRowOfAThousandChanges)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ormelis::ui
