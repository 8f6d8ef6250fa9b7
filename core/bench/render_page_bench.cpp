/*
 * Benchmark for drawing one page: the content page of the reference template, rendered to HTML
 * over the render data of a 40-line piece. The template and the piece's non-line data come from
 * fixture files under ORMELIS_FIXTURES. The piece's lines are replaced by generated ones. The size
 * of the HTML produced is reported as a counter beside the timing.
 */
#include "build_render_data.hpp"
#include "kinds/template.hpp"
#include "render/page.hpp"

#include "json/reader.hpp"
#include "json/record.hpp"
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

using namespace ormelis;

std::string fixture_text(const char* name) {
    // Binary mode keeps the file's bytes unchanged, UTF-8 text included.
    std::ifstream in(std::string(ORMELIS_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The reference piece with `count` lines: a heading every 10 lines, a text line now and then,
// priced lines otherwise.
donnees::BuildParams piece_with_lines(int count) {
    auto piece = json::from_text<donnees::BuildParams>(fixture_text("piece-situation.json"));
    // Throwing with the reader's message stops the run instead of timing an empty piece.
    if (!piece)
        throw std::runtime_error(piece.error().to_string());
    // The fixture's company, client and other members stay; only its lines are replaced.
    piece->lines.clear();
    for (int i = 0; i < count; ++i) {
        donnees::FlatLine line;
        line.id = fmt::format("l{}", i);
        // i=0 gives "Lot 1" and i=10 gives "Lot 2". Multiples of 7 that are not headings (7, 14)
        // become free text.
        if (i % 10 == 0) {
            line.type = "section";
            line.label = fmt::format("Lot {}", i / 10 + 1);
            line.depth = 0;
        } else if (i % 7 == 0) {
            line.type = "freeText";
            line.label = "Pose selon DTU 25.41, finitions soignées.";
        } else {
            line.type = "line";
            line.label = "Doublage BA13 isolé, laine minérale 100 mm";
            line.reference = fmt::format("DB-{}", i);
            line.quantity = 12.5 + i;
            line.unit = donnees::UnitRef{"m²"};
            line.unit_price = 3850 + i;
            line.vat = donnees::VatRef{0.2};
            line.amount_ht = *line.quantity * *line.unit_price;
            line.amount_incl_taxes = *line.amount_ht * 1.2;
        }
        piece->lines.push_back(std::move(line));
    }
    return std::move(*piece);
}

// Returns the first page whose page_type is "content" and throws when the template has none.
const kinds::TemplatePage& content_page(const kinds::Template& model) {
    for (const auto& page : model.pages)
        if (page.page_type == "content")
            return page;
    throw std::runtime_error("no content page");
}

// One page as the print press and the designer's preview draw it: the content page of the
// reference template over a chunk of 40 lines.
void BM_RenderContentPage40Lines(benchmark::State& state) {
    auto model =
        kinds::read_template_value(json::parse(fixture_text("devis_renovation.json")).value());
    if (!model)
        throw std::runtime_error(model.error().to_string());
    donnees::RenderData data = donnees::build_render_data(piece_with_lines(40));
    // The data is drawn as the single page of its piece.
    data.page_number = 1;
    data.total_pages = 1;
    const kinds::TemplatePage& page = content_page(*model);
    // Holds the size from the last iteration, reported as the html_bytes counter once timing ends.
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string html = render::render_page(page.elements, model->theme_config, data);
        bytes = html.size();
        benchmark::DoNotOptimize(html);
    }
    state.counters["html_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderContentPage40Lines)->Unit(benchmark::kMicrosecond);

} // namespace
