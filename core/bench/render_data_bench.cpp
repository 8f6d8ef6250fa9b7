/*
 * Benchmarks for turning a synthetic piece of 500 lines into render data and for serializing that
 * data. The piece is built once before each timing loop, so the loop times only the call under
 * test. The two build benchmarks differ only in whether section numbers and level subtotals arrive
 * precomputed (from number_sections and level_subtotals) or are left for build_render_data to
 * derive from the lines.
 */
#include "build_render_data.hpp"
#include "sections.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace ormelis::donnees;

// A piece of about `count` lines: a level-0 heading every 50 lines, a level-1 heading every 10,
// priced lines with VAT, units and advancement figures, and a text line now and then.
BuildParams large_piece(int count) {
    BuildParams p;
    p.company = {{"name", "Plâtrerie Morvan"}, {"capital", 1000000}, {"sirenNumber", "123"}};
    p.client = {{"name", "Mme Le Goff"}, {"city", "Rennes"}};
    p.amount_ht = 123456789;
    p.amount_tva = 24691357.8;
    p.amount_ttc = 148148146.8;
    p.vat_bands = {{0.2, 100000000, 20000000}, {0.055, 23456789, 1290123.4}};
    p.columns.emplace(2);
    (*p.columns)[0].key = "quantity";
    (*p.columns)[0].format = "number";
    (*p.columns)[0].decimals = 2;
    (*p.columns)[1].key = "amountHT";
    (*p.columns)[1].format = "auto";
    // The condition counts pushed lines, not i: each pass pushes exactly one line, so the piece
    // ends with exactly `count` lines.
    for (int i = 0; static_cast<int>(p.lines.size()) < count; ++i) {
        FlatLine line;
        line.id = std::to_string(i);
        // Every multiple of 10 is a heading; only multiples of 50 get depth 0. So i=50 is depth 0
        // and i=60 is depth 1.
        if (i % 50 == 0 || i % 10 == 0) {
            line.type = "section";
            line.label = "Section ";
            *line.label += std::to_string(i);
            line.depth = i % 50 == 0 ? 0 : 1;
        } else if (i % 7 == 0) {
            line.type = "freeText";
            line.label = "Mise en œuvre selon les règles de l'art.";
        } else {
            line.type = "line";
            line.label = "Cloison 72/48 sur ossature";
            line.reference = "CL-";
            *line.reference += std::to_string(i);
            line.quantity = 12.5 + i;
            line.unit = UnitRef{"m²"};
            line.unit_price = 4550 + i;
            line.vat = VatRef{i % 3 == 0 ? 0.055 : 0.2};
            // For example, i=3 gives 15.5 × 4553 = 70571.5 HT, and with VAT 0.055 (3 is a multiple
            // of 3) 70571.5 × 1.055 = 74452.9325 including taxes.
            line.amount_ht = *line.quantity * *line.unit_price;
            line.amount_incl_taxes = *line.amount_ht * (1 + line.vat->rate.value_or(0));
            line.adv_previous_percent = 25;
            line.adv_cumulative_percent = 60;
            line.adv_month_amount = *line.amount_ht * 0.35;
        }
        p.lines.push_back(std::move(line));
    }
    return p;
}

// The designer's call: the piece numbers and sums its own lines.
void BM_BuildRenderData500(benchmark::State& state) {
    const BuildParams piece = large_piece(500);
    for (auto _ : state)
        benchmark::DoNotOptimize(build_render_data(piece));
}
BENCHMARK(BM_BuildRenderData500)->Unit(benchmark::kMicrosecond);

// The print press's call: whole-piece numbers and subtotals come with the data.
void BM_BuildRenderData500Precomputed(benchmark::State& state) {
    BuildParams piece = large_piece(500);
    // Computed once from the same lines, outside the timed loop.
    piece.section_numbers = number_sections(piece.lines);
    piece.section_subtotals = level_subtotals(piece.lines);
    for (auto _ : state)
        benchmark::DoNotOptimize(build_render_data(piece));
}
BENCHMARK(BM_BuildRenderData500Precomputed)->Unit(benchmark::kMicrosecond);

void BM_SerializeRenderData500(benchmark::State& state) {
    // Built once, so each iteration times only the serialization.
    const RenderData data = build_render_data(large_piece(500));
    for (auto _ : state)
        benchmark::DoNotOptimize(serialize_render_data(data));
}
BENCHMARK(BM_SerializeRenderData500)->Unit(benchmark::kMicrosecond);

} // namespace
