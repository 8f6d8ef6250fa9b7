// Dragging in headless Chromium: a page of 40 boxes, one of them dragged with real input
// (DevTools Input.dispatchMouseEvent, the left button held). Each iteration is one move, timed
// in the page from the pointermove reaching it to the moved box's style applied: the event sent
// to the program, the handler, the render pass, the batch and its application.
//
// Counters: p50_ms and p95_ms over the iterations (200), and charge_1min, the machine's load
// average when the run ended.

#include "banc.hpp"
#include "ui/renderer.hpp"
#include "ui/scope.hpp"

#include <algorithm>
#include <asio/io_context.hpp>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fmt/format.h>
#include <string>
#include <vector>

namespace ormelis::ui::banc_manipulation {
namespace {

struct BoxProps {
    int index;
    double x, y;
    bool operator==(const BoxProps&) const = default;
};

// Only box 0 gets the "mobile" test id, which the page scripts look up; each box is a 60 by 40 px
// absolutely positioned div at (x, y) in pixels.
Node Box(Scope&, const BoxProps& p) {
    return el("div")
        .testid(p.index == 0 ? "mobile" : "boite")
        .style(fmt::format("position: absolute; left: {}px; top: {}px; width: 60px; height: 40px; "
                           "border: 1px solid #888;",
                           p.x, p.y))
        .child(el("span").text(fmt::format("Boîte {}", p.index)));
}

// x0 is the pointer's client x when the press happened, and left is the moving box's x at that
// moment.
struct Drag {
    double x0, left;
    bool operator==(const Drag&) const = default;
};

// Forty boxes in four rows of ten: x = 20 + 70·(i % 10) and y = 60 + 50·(i / 10); for example, box
// 13 sits at (230, 110). Only box 0 takes its x from the moving_x signal.
Node Board(Scope& s) {
    auto moving_x = use_signal(s, 20.0);
    auto drag = use_signal(s, std::optional<Drag>{});
    std::vector<Node> boxes;
    for (int i = 0; i < 40; ++i) {
        const double x = i == 0 ? moving_x.get() : 20.0 + 70.0 * (i % 10);
        boxes.push_back(el("div")
                            .key(std::to_string(i))
                            .on("pointerdown",
                                [drag, moving_x, i](const Event& e) {
                                    // Every box prevents the default action and stops propagation,
                                    // but only a press on box 0 starts a drag.
                                    if (i == 0) {
                                        drag.set(Drag{e.client_x, moving_x.peek()});
                                    }
                                },
                                {.prevent_default = true,
                                 .stop_propagation = true,
                                 .capture_pointer = "feuille"})
                            .child(component(Box, BoxProps{i, x, 60.0 + 50.0 * (i / 10)})));
    }
    return el("div")
        .id("feuille")
        .style("position: relative; width: 900px; height: 400px;")
        .on("pointermove",
            [drag, moving_x](const Event& e) {
                // Moves on the sheet do nothing unless a drag is set. The new left is the start
                // left plus the pointer's offset: with left 20, x0 50 and client_x 53, the result
                // is 23.
                if (auto d = drag.peek()) {
                    moving_x.set(d->left + e.client_x - d->x0);
                }
            })
        .on("pointerup", [drag](const Event&) { drag.set(std::nullopt); })
        .children(std::move(boxes));
}

// Parameters for Input.dispatchMouseEvent: buttons is 1 while the left button is held and 0
// otherwise, and clickCount is 0 for moves and 1 for presses and releases.
json::Value mouse(std::string_view type, double x, double y, bool held) {
    return json::Value{{"type", type},
                       {"x", x},
                       {"y", y},
                       {"button", "left"},
                       {"buttons", held ? 1 : 0},
                       {"clickCount", type == "mouseMoved" ? 0 : 1},
                       {"pointerType", "mouse"}};
}

void PointerMoveToEditInChromium(benchmark::State& state) {
    asio::io_context io;
    auto chromium = banc::ouvrir_chromium(io, state);
    if (!chromium)
        return;
    Renderer renderer(io.get_executor(), *chromium->backend);
    renderer.mount(component(Board));

    // The capture-phase listener on document stamps window.moveAt on every pointermove before any
    // page handler runs; the script returns the centre of the moving box.
    auto centre = chromium->evaluer(R"(
window.moveAt = 0;
document.addEventListener('pointermove', () => { window.moveAt = performance.now(); }, true);
const r = document.querySelector('[data-testid="mobile"]').getBoundingClientRect();
return [r.x + r.width / 2, r.y + r.height / 2];)");
    if (!centre || !centre->is_array()) {
        state.SkipWithError("la boîte mobile est introuvable");
        return;
    }
    double x = (*centre)[0].get<double>();
    const double y = (*centre)[1].get<double>();
    // The pointer moves to the box centre and presses there before the loop, so every iteration's
    // move already belongs to a running drag.
    chromium->appeler("Input.dispatchMouseEvent", mouse("mouseMoved", x, y, false));
    chromium->appeler("Input.dispatchMouseEvent", mouse("mousePressed", x, y, true));

    // Resolves with the time from the latest pointermove to the first change of the box's
    // style.left, and disconnects so that later mutations are not counted.
    const std::string arm = R"(
const box = document.querySelector('[data-testid="mobile"]');
const before = box.style.left;
window.applied = new Promise((resolve) => {
  const mo = new MutationObserver(() => {
    if (box.style.left !== before) { mo.disconnect(); resolve(performance.now() - window.moveAt); }
  });
  mo.observe(box, {attributes: true, attributeFilter: ['style']});
});
return null;)";
    std::vector<double> times;
    for (auto _ : state) {
        // The observer must be armed before the move is sent, or a fast edit could land before it
        // is watching.
        if (!chromium->evaluer(arm)) {
            state.SkipWithError("observateur impossible");
            break;
        }
        // One pixel per iteration; since left follows the pointer's offset, style.left changes
        // every time and the promise always resolves.
        x += 1;
        chromium->navigateur->envoyer("Input.dispatchMouseEvent", mouse("mouseMoved", x, y, true));
        auto ms = chromium->evaluer("return await window.applied;");
        if (!ms || !ms->is_number()) {
            state.SkipWithError("mesure impossible");
            break;
        }
        times.push_back(ms->get<double>());
        state.SetIterationTime(times.back() / 1000.0);
    }
    chromium->appeler("Input.dispatchMouseEvent", mouse("mouseReleased", x, y, false));
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        // Nearest-rank index floor(q·n), capped at n−1: with 200 samples, p50 reads index 100 and
        // p95 reads index 190.
        auto at = [&](double q) {
            return times[std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()))];
        };
        state.counters["p50_ms"] = at(0.50);
        state.counters["p95_ms"] = at(0.95);
    }
    double load[1] = {0};
    // getloadavg returns how many samples it filled, so the counter is set only when the one
    // requested value is available.
    if (getloadavg(load, 1) == 1) {
        state.counters["charge_1min"] = load[0];
    }
}
BENCHMARK(PointerMoveToEditInChromium)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

} // namespace
} // namespace ormelis::ui::banc_manipulation
