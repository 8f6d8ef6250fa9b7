#include "paginate.hpp"

#include <benchmark/benchmark.h>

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
    ormelis::Limites limites{600, 900, true};
    for (auto _ : state) {
        auto chunks = ormelis::decouper(
            n, limites, [&](std::size_t i) { return heights[i]; },
            [&](std::size_t i) { return static_cast<bool>(sections[i]); });
        benchmark::DoNotOptimize(chunks);
    }
}
BENCHMARK(BM_Decouper5000);

} // namespace
