#include "paginate.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <string>

namespace {

// 5,000 lines with a heading every twenty lines and heights of one to three text lines.
void BM_Decouper5000(benchmark::State& state) {
    const std::size_t n = 5000;
    std::vector<double> heights(n);
    std::vector<bool> sections(n);
    for (std::size_t i = 0; i < n; ++i) {
        sections[i] = i % 20 == 0;
        heights[i] = sections[i] ? 24 : 21 + 17 * static_cast<double>(i % 3);
    }
    ormelis::Limites limites{600, 900, true, {}};
    for (auto _ : state) {
        auto chunks = ormelis::decouper(
            n, limites, [&](std::size_t i) { return heights[i]; },
            [&](std::size_t i) { return static_cast<bool>(sections[i]); });
        benchmark::DoNotOptimize(chunks);
    }
}
BENCHMARK(BM_Decouper5000);

// The same shape on a piece's lines: ids, labels and units copied into the chunks, half the rows
// measured by id, the rest weighed by their phantom height.
void BM_PaginateMeasured5000(benchmark::State& state) {
    const std::size_t n = 5000;
    std::vector<ormelis::donnees::FlatLine> lines(n);
    ormelis::Mesures mesures;
    mesures.fantome.resize(n);
    mesures.calibrage = ormelis::CalibrageTable{};
    mesures.calibrage->line_height_px = 17;
    mesures.budget = ormelis::Budget{600, 900};
    for (std::size_t i = 0; i < n; ++i) {
        auto& line = lines[i];
        line.id = fmt::format("ligne-{}", i);
        line.type = i % 20 == 0 ? "section" : "line";
        line.label = fmt::format("Fourniture et pose de plaques de plâtre, lot {}", i);
        line.quantity = 12.5;
        line.unit_price = 3850;
        line.unit = ormelis::donnees::UnitRef{"m²"};
        const double h = line.type == "section" ? 24 : 21 + 17 * static_cast<double>(i % 3);
        if (i % 2 == 0)
            mesures.rendues.emplace(*line.id, h);
        else
            mesures.fantome[i] = h;
    }
    ormelis::ConfigDecoupe config;
    config.first_page_max_height = 650;
    config.other_pages_max_height = 950;
    config.first_page_has_own_limit = true;
    for (auto _ : state) {
        auto chunks = ormelis::paginate_measured(lines, config, mesures);
        benchmark::DoNotOptimize(chunks);
    }
}
BENCHMARK(BM_PaginateMeasured5000)->Unit(benchmark::kMicrosecond);

} // namespace
