// The data table: its catalogue of sources, the rows a source gives on a page, and the cells made
// from the designer's markup.

#include "build_render_data.hpp"
#include "essai_html.hpp"
#include "essai_render.hpp"
#include "format.hpp"
#include "render/data_table.hpp"
#include "render/elements.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include <gtest/gtest.h>

namespace ormelis::render {
namespace {

using essai::ContextFixture;
using essai::Declarations;
using essai::known_element;

// Builds a 100×50 data-table element with id "dt" and renders it with the fixture's context.
// Settings are spliced in after the fixed members, so they must be comma-separated members without
// braces; an empty string gives the bare element. The id matters because the page-range test keys
// element_content_ranges by "dt".
std::string draw_data_table(std::string_view settings, ContextFixture& fixture) {
    std::string text = R"({"id":"dt","x":0,"y":0,"w":100,"h":50,"type":"dataTable")";
    if (!settings.empty()) {
        text += ',';
        text += settings;
    }
    text += '}';
    return render_element(known_element(text), fixture.context());
}

// The inner HTML of every body cell, row by row.
std::vector<std::vector<std::string>> body_cells(const std::string& html) {
    // Only the first tbody is read. Without one the result is empty rather than an error, so
    // callers comparing sizes see zero rows.
    std::vector<std::vector<std::string>> rows;
    const auto body = essai::tags_named(html, "tbody");
    if (body.empty())
        return rows;
    // Each tr becomes one vector of td inner HTML, so header th cells never appear here.
    for (const auto& tr : essai::tags_named(body[0].inner, "tr")) {
        std::vector<std::string> cells;
        for (const auto& td : essai::tags_named(tr.inner, "td"))
            cells.push_back(td.inner);
        rows.push_back(std::move(cells));
    }
    return rows;
}

// Only the designation is set; every other field keeps its default.
donnees::LineRenderData line(std::string designation) {
    donnees::LineRenderData l;
    l.designation = std::move(designation);
    return l;
}

// Replaces the lines with two sections holding three and two items. A flattened "lines" source
// then yields five rows a to e, where indexes 0–2 come from the first section and 3–4 from the
// second.
void two_sections(donnees::RenderData& data) {
    data.lines.resize(2);
    data.lines[0].section = "1 Cloisons";
    data.lines[0].items = {line("a"), line("b"), line("c")};
    data.lines[1].section = "2 Plafonds";
    data.lines[1].items = {line("d"), line("e")};
}

// One column whose template is a span bound to row.designation; its placeholder text "x" is
// replaced by the row's value.
constexpr std::string_view designation_column =
    R"("columns":[{"header":"Désignation","cellTemplate":"<span data-variable=\"row.designation\">x</span>"}])";

TEST(RenderDataTable, CatalogueOfSources) {
    // Pins the whole catalogue as compact JSON, so adding, reordering or relabelling any source or
    // field changes this string. Only the "lines" source carries flattenItems, and each source's
    // path gives where its rows are read from.
    EXPECT_EQ(
        json::write_compact(data_sources()),
        R"([{"fields":[{"format":"text","key":"ref","label":"Réf."},{"format":"text","key":"designation","label":"Désignation"},{"format":"text","key":"unit","label":"Unité"},{"format":"text","key":"qty","label":"Qté"},{"format":"text","key":"pu","label":"P.U. HT"},{"format":"text","key":"vat","label":"TVA"},{"format":"text","key":"ht","label":"Montant HT"},{"format":"text","key":"ttc","label":"Montant TTC"}],"flattenItems":true,"key":"lines","label":"Lignes du document","path":["lines"]},)"
        R"({"fields":[{"format":"text","key":"code","label":"N°"},{"format":"date","key":"closingDate","label":"Date"},{"format":"currency","key":"amountHT","label":"Montant HT"},{"format":"currency","key":"amountVAT","label":"TVA"}],"key":"previousInvoices","label":"Factures antérieures","path":["recap","previousInvoices"]},)"
        R"({"fields":[{"format":"text","key":"code","label":"Référence"},{"format":"date","key":"date","label":"Date"},{"format":"currency","key":"amount","label":"Montant"}],"key":"guarantees","label":"Cautions / garanties","path":["recap","guarantees"]},)"
        R"({"fields":[{"format":"text","key":"name","label":"Nom"},{"format":"text","key":"siret","label":"SIRET"},{"format":"currency","key":"monthHT","label":"HT du mois"},{"format":"currency","key":"cumulHT","label":"HT cumulé"}],"key":"beneficiaries","label":"Bénéficiaires","path":["recap","beneficiaries"]},)"
        R"({"fields":[{"format":"text","key":"rate","label":"Taux"},{"format":"text","key":"base","label":"Base HT"},{"format":"text","key":"amount","label":"Montant TVA"}],"key":"vatBands","label":"Bandes de TVA","path":["vatBands"]}])");
}

TEST(RenderDataTable, Golden) {
    ContextFixture fixture;
    fixture.data.vat_bands = {{"20 %", "100,00 €", "20,00 €", {}}};
    // The fixed widths 30 and 90 total 120, so the header cells get 30/120 = 25% and 90/120 = 75%.
    // The header text is escaped (& becomes &amp;). Each row span is replaced by a font-medium
    // span holding the row value, while markup around the spans, such as the b tag and the " / "
    // separator, is kept.
    EXPECT_EQ(
        draw_data_table(
            R"("dataSource":"vatBands","bodyFontSize":7,"headerBgColor":"eeeeee","borderStyle":"solid",)"
            R"("columns":[{"header":"Taux","width":30,"align":"left","cellTemplate":"<b><span data-variable=\"row.rate\">Taux</span></b>"},)"
            R"({"header":"Base & TVA","width":90,"cellTemplate":"<span data-variable=\"row.base\"></span> / <span data-variable=\"row.amount\"></span>"}])",
            fixture),
        R"(<table data-testid="RenderDataTable" class="w-full" style="font-family:Barlow;border-collapse:collapse;font-size:7px"><thead><tr>)"
        R"(<th style="width:25%;background-color:#eeeeee;color:#undefined;font-size:undefinedpx;font-weight:600;text-align:left;padding:1.5px 3px;border:0.5px solid #d1d5db">Taux</th>)"
        R"(<th style="width:75%;background-color:#eeeeee;color:#undefined;font-size:undefinedpx;font-weight:600;text-align:undefined;padding:1.5px 3px;border:0.5px solid #d1d5db">Base &amp; TVA</th>)"
        R"(</tr></thead><tbody><tr>)"
        R"(<td style="text-align:left;padding:1.5px 3px;border:0.5px solid #e5e7eb"><b><span class="font-medium">20 %</span></b></td>)"
        R"(<td style="text-align:undefined;padding:1.5px 3px;border:0.5px solid #e5e7eb"><span class="font-medium">100,00 €</span> / <span class="font-medium">20,00 €</span></td>)"
        R"(</tr></tbody></table>)");
}

TEST(RenderDataTable, WithoutSourceOrColumns) {
    ContextFixture fixture;
    two_sections(fixture.data);
    // No source: the header row and one em-dash row over every column.
    const std::string no_source =
        draw_data_table(R"("columns":[{"header":"A"},{"header":"B"},{"header":"C"}])", fixture);
    EXPECT_EQ(essai::tags_named(no_source, "th").size(), 3u);
    // With three columns the em-dash cell spans all three through colSpan="3".
    EXPECT_NE(
        no_source.find(
            R"(<tbody><tr><td colSpan="3" style="padding:4px;text-align:center;color:#9ca3af">—</td></tr></tbody>)"),
        std::string::npos);
    // No columns: an empty header row; the empty row still spans one column, here with its text.
    EXPECT_EQ(
        draw_data_table(R"("dataSource":"nothing","emptyText":"Aucune <ligne>")", fixture),
        R"(<table data-testid="RenderDataTable" class="w-full" style="font-family:Barlow;border-collapse:collapse;font-size:undefinedpx"><thead><tr></tr></thead><tbody>)"
        R"(<tr><td colSpan="1" style="padding:4px;text-align:center;color:#9ca3af">Aucune &lt;ligne&gt;</td></tr></tbody></table>)");
    // A source with rows but no columns draws empty rows, not the empty line.
    EXPECT_EQ(body_cells(draw_data_table(R"("dataSource":"lines","emptyText":"")", fixture)).size(),
              5u);
}

TEST(RenderDataTable, LinesOfEverySectionWithinThePageRange) {
    ContextFixture fixture;
    two_sections(fixture.data);
    // Entries without an items array add nothing.
    const std::string settings = R"("dataSource":"lines",)" + std::string(designation_column);
    // Renders again on each call, so changes made to fixture.data between calls are seen; keeps
    // the first cell of each body row.
    const auto designations = [&] {
        std::vector<std::string> out;
        for (const auto& row : body_cells(draw_data_table(settings, fixture)))
            out.push_back(row.at(0));
        return out;
    };
    // A row span becomes a bare font-medium span around the value, which is what each expected
    // cell looks like.
    const auto span = [](std::string_view v) {
        return "<span class=\"font-medium\">" + std::string(v) + "</span>";
    };
    EXPECT_EQ(designations(),
              (std::vector<std::string>{span("a"), span("b"), span("c"), span("d"), span("e")}));

    // Ranges index the flattened rows across sections, start inclusive and end exclusive. 1..3
    // gives rows 1 and 2 (b, c), and 4..100 is clipped to the five rows, leaving e. An empty range
    // (0..0), a reversed one (3..2) and one past the end (7..9) leave no rows, so the em-dash line
    // is drawn.
    struct Case {
        std::size_t start, end;
        std::vector<std::string> rows;
    } cases[] = {
        {1, 3, {span("b"), span("c")}},
        {4, 100, {span("e")}},
        {0, 0, {"—"}},
        {3, 2, {"—"}},
        {7, 9, {"—"}},
    };
    for (const Case& k : cases) {
        // The "other" entry checks that only the range keyed by this element's id is applied.
        fixture.data.element_content_ranges = {{"dt", {k.start, k.end}}, {"other", {0, 1}}};
        EXPECT_EQ(designations(), k.rows) << k.start << ".." << k.end;
    }
    // A range kept for another element leaves this one whole.
    fixture.data.element_content_ranges = {{"other", {0, 1}}};
    EXPECT_EQ(designations().size(), 5u);
}

TEST(RenderDataTable, BrokenPathsGiveNoRows) {
    // Each recap breaks the path recap → previousInvoices in a different way or leaves it empty;
    // every case must fall back to the single em-dash row rather than fail.
    const char* recaps[] = {
        nullptr,                                 // no recap at all
        R"({"previousInvoices":{"code":"F1"}})", // not an array
        R"({"previousInvoices":"F1"})",
        R"(["previousInvoices"])", // recap not an object
        R"({"other":[]})",
        R"({"previousInvoices":[]})",
    };
    for (const char* recap : recaps) {
        // A fresh fixture per case keeps one recap from leaking into the next.
        ContextFixture fixture;
        if (recap)
            fixture.data.extra.emplace("recap", json::parse(recap).value());
        const std::string html =
            draw_data_table(R"("dataSource":"previousInvoices","columns":[{"width":10}])", fixture);
        EXPECT_EQ(body_cells(html), (std::vector<std::vector<std::string>>{{"—"}}))
            << (recap ? recap : "none");
    }
}

TEST(RenderDataTable, RowSpansByFieldFormat) {
    ContextFixture fixture;
    // The rows mix well-formed and malformed values to pin how each field format of
    // previousInvoices turns a raw value into text: code as text, closingDate as a date, and both
    // amounts as currency in cents.
    fixture.data.extra.emplace("recap", json::parse(R"({"previousInvoices":[
        {"code":"F<1>","closingDate":"2024-03-05T00:00:00Z","amountHT":123456,"amountVAT":"2469.5"},
        {"code":7,"closingDate":"2024-3-5","amountHT":"abc","amountVAT":null,"extra":true},
        {"closingDate":"2024-13-05","amountHT":-5},
        {"closingDate":"2024-02-31T10:00","amountHT":"1e2"},
        {"closingDate":"2024-00-10"},
        {"closingDate":"2024-01-10-2"},
        {"closingDate":20240105},
        "not an object"
    ]})")
                                            .value());
    // The last column joins two spans, so "extra", a key outside the catalogue's fields, is looked
    // up as well.
    const std::string html = draw_data_table(
        R"("dataSource":"previousInvoices","columns":[)"
        R"({"cellTemplate":"<span data-variable=\"row.code\"></span>"},)"
        R"({"cellTemplate":"<span data-variable=\"row.closingDate\"></span>"},)"
        R"({"cellTemplate":"<span data-variable=\"row.amountHT\"></span>"},)"
        R"({"cellTemplate":"<span data-variable=\"row.amountVAT\"></span>|<span data-variable=\"row.extra\"></span>"}])",
        fixture);
    const auto rows = body_cells(html);
    // The final non-object entry still gives a row, with every span empty.
    ASSERT_EQ(rows.size(), 8u);
    // Joins the unescaped inner text of each span in a cell with '|', so "a|" means a first span
    // "a" and an empty second one.
    const auto text = [](const std::string& cell) {
        std::string out;
        bool first = true;
        for (const auto& span : essai::tags_named(cell, "span")) {
            if (!first)
                out += '|';
            first = false;
            out += essai::unescape_html(span.inner);
        }
        return out;
    };
    // The NaN text is taken from the formatter itself, so these checks do not depend on its exact
    // wording.
    const std::string nan_euros = donnees::format_euros_from_cents(std::nan(""));
    // The number 123456 cents gives 1 234,56 € with a narrow no-break space between thousands. The
    // string "2469.5" rounds to 24,70 €, -5 gives -0,05 € and "1e2" is read as 100 cents, or 1,00
    // €. "abc" gives the NaN text, and a null or missing amount gives an empty span. A date with a
    // time part is reformatted as day/month/year, even with day 31 in February, while an unpadded
    // month, month 13 or 00, a trailing suffix or a number are shown as given.
    const std::vector<std::vector<std::string>> expected = {
        {"F<1>", "05/03/2024", "1\u202f234,56\u00a0€", "24,70\u00a0€|"},
        {"7", "2024-3-5", nan_euros, "|true"},
        {"", "2024-13-05", "-0,05\u00a0€", "|"},
        {"", "31/02/2024", "1,00\u00a0€", "|"},
        {"", "2024-00-10", "", "|"},
        {"", "2024-01-10-2", "", "|"},
        {"", "20240105", "", "|"},
        {"", "", "", "|"},
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::string> texts;
        for (const auto& cell : rows[r])
            texts.push_back(text(cell));
        EXPECT_EQ(texts, expected[r]) << "row " << r;
    }
    // The value is escaped in the span (the code above was F<1>).
    EXPECT_EQ(rows[0][0], R"(<span class="font-medium">F&lt;1&gt;</span>)");
}

TEST(RenderDataTable, CellValueTexts) {
    // A null value pointer means no value at all, unlike JSON null; under these formats both give
    // empty text.
    struct Case {
        const char* value; // JSON, or nullptr for no value
        std::string_view format;
        std::string text;
    } cases[] = {
        {nullptr, "currency", ""},
        {"null", "date", ""},
        {"12.5", "percent", "12.5 %"},
        {"\"7,5\"", "percent", "7,5 %"},
        {"null", "percent", ""},
        {"true", "", "true"},
        {"[1,\"a\"]", "text", R"([1,"a"])"},
        {"{\"b\":1}", "", R"({"b":1})"},
        {"1e21", "text", "1e+21"},
        {"\"+150\"", "currency", "1,50\u00a0€"},
        {"\" 150\"", "currency", donnees::format_euros_from_cents(std::nan(""))},
        {"\"\"", "currency", donnees::format_euros_from_cents(std::nan(""))},
        {"\"1e999\"", "currency", donnees::format_euros_from_cents(INFINITY)},
        {"\"-1e-999\"", "currency", "0,00\u00a0€"},
        {"false", "currency", donnees::format_euros_from_cents(std::nan(""))},
        {"\"2024-03-05\"", "date", "05/03/2024"},
        {"\"2024-03-05T\"", "date", "05/03/2024"},
        {"\"T2024-03-05\"", "date", "T2024-03-05"},
        {"\"２024-03-05\"", "date", "２024-03-05"},
    };
    // Percent appends " %" to numbers and strings alike, and arrays and objects come out as
    // compact JSON. For currency, a leading "+" is accepted, while a leading space, an empty
    // string or a boolean gives the NaN text; an overflowing string gives the infinity text, and
    // an underflowing one gives 0,00 €. A date needs ASCII digits in the YYYY-MM-DD shape at the
    // start; a trailing "T" is ignored.
    for (const Case& k : cases) {
        std::optional<json::Value> value;
        if (k.value)
            value = json::parse(k.value).value();
        // Passes the address of the parsed value held in the optional, or null when there is none.
        EXPECT_EQ(data_cell_value_text(value ? &*value : nullptr, k.format), k.text)
            << (k.value ? k.value : "none") << " " << k.format;
    }
}

TEST(RenderDataTable, CellPassesAfterTheRowSpans) {
    ContextFixture fixture;
    auto& data = fixture.data;
    // The code holds angle brackets so the expected output shows exactly where escaping happens.
    data.document.code = "D<7>";
    data.vat_bands = {{"5,5 %", "1", "2", {}}};
    // The columns probe the cell passes in turn. A span with an attribute before data-variable is
    // left untouched, and a span with no closing tag stays as written. A {{...}} placeholder is
    // filled from the data while {{client.name}} stays as written. A non-row data-variable span is
    // filled like a row span, an unknown row field gives an empty span, and a column with no
    // template gives an empty cell.
    const std::string html = draw_data_table(
        R"("dataSource":"vatBands","columns":[)"
        R"({"cellTemplate":"<span class=\"x\" data-variable=\"row.rate\">kept</span>"},)"
        R"({"cellTemplate":"<span data-variable=\"row.\">empty name</span>"},)"
        R"({"cellTemplate":"<span data-variable=\"row.rate\">no close"},)"
        R"({"cellTemplate":"{{document.code}} {{client.name}}"},)"
        R"({"cellTemplate":"<span data-variable=\"document.code\">code</span>"},)"
        R"({"cellTemplate":"<span data-variable=\"row.unknown\">?</span>"},)"
        R"({}])",
        fixture);
    const auto rows = body_cells(html);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{
                           R"(<span class="x" data-variable="row.rate">kept</span>)",
                           // Not a row span; the path "row." then finds nothing in the data.
                           R"(<span class="font-medium"></span>)",
                           R"(<span data-variable="row.rate">no close)",
                           // The piece's value is escaped where it enters the markup.
                           "D&lt;7&gt; {{client.name}}",
                           R"(<span class="font-medium">D&lt;7&gt;</span>)",
                           R"(<span class="font-medium"></span>)",
                           "",
                       }));
    // A row value that itself holds a placeholder or a span is text, not markup, by then.
    data.vat_bands[0].rate = R"({{document.code}}<span data-variable="document.code">x</span>)";
    const auto again =
        body_cells(draw_data_table(R"("dataSource":"vatBands","columns":[{"cellTemplate":)"
                                   R"("<span data-variable=\"row.rate\"></span>"}])",
                                   fixture));
    // The row value is escaped when it is placed in the span, so its span markup is no longer
    // recognised; the {{document.code}} text in it is still filled by the later placeholder pass,
    // which gives D&lt;7&gt;.
    EXPECT_EQ(
        again.at(0).at(0),
        R"(<span class="font-medium">D&lt;7&gt;&lt;span data-variable=&quot;document.code&quot;&gt;x&lt;/span&gt;</span>)");
}

// Only "solid" draws borders, with a darker grey for header cells than for body cells; "dashed" or
// no style gives none.
TEST(RenderDataTable, BordersAndWidths) {
    ContextFixture fixture;
    fixture.data.vat_bands = {{"a", "b", "c", {}}};
    struct Case {
        const char* border;
        const char* head;
        const char* body;
    } cases[] = {
        {R"("borderStyle":"solid",)", "0.5px solid #d1d5db", "0.5px solid #e5e7eb"},
        {R"("borderStyle":"dashed",)", "none", "none"},
        {"", "none", "none"},
    };
    for (const Case& k : cases) {
        // Only the first column has a width, so the total is 50 and that column gets 50/50 = 100%.
        const std::string html = draw_data_table(
            std::string(k.border) +
                R"("dataSource":"vatBands","headerFontSize":8,"headerTextColor":"111111",)"
                R"("columns":[{"width":50},{"header":"x"}])",
            fixture);
        const auto th = essai::tags_named(html, "th");
        ASSERT_EQ(th.size(), 2u);
        EXPECT_EQ(th[0].css("width"), "100%");
        EXPECT_EQ(th[1].css("width"), "NaN%");
        // Header colour and size settings come out with a "#" prefix and a "px" suffix.
        EXPECT_EQ(th[0].css("color"), "#111111");
        EXPECT_EQ(th[0].css("font-size"), "8px");
        EXPECT_EQ(th[1].css("border"), k.head) << k.border;
        for (const auto& td : essai::tags_named(html, "td"))
            EXPECT_EQ(td.css("border"), k.body) << k.border;
    }
    // Widths that cancel out count as a total of 1.
    const auto th = essai::tags_named(
        draw_data_table(R"("columns":[{"width":2},{"width":-2},{"width":0}])", fixture), "th");
    // The widths 2 + -2 + 0 sum to 0, which is treated as 1, so each width is simply multiplied by
    // 100: 2 gives 200%, -2 gives -200% and 0 gives 0%.
    EXPECT_EQ(th.at(0).css("width"), "200%");
    EXPECT_EQ(th.at(1).css("width"), "-200%");
    EXPECT_EQ(th.at(2).css("width"), "0%");
}

TEST(RenderDataTable, GuaranteesOfTheFixturePiece) {
    ContextFixture fixture;
    // The render data comes from build_render_data on a stored piece rather than from fields set
    // by hand, so the guarantees source reads whatever that build puts under recap.
    fixture.data = donnees::build_render_data(essai::fixture_piece("piece-situation.json"));
    const std::string html = draw_data_table(
        R"("dataSource":"guarantees","columns":[{"cellTemplate":"<span data-variable=\"row.amount\"></span>"}])",
        fixture);
    const auto rows = body_cells(html);
    std::vector<std::string> amounts;
    for (const auto& row : rows)
        amounts.push_back(essai::unescape_html(essai::tags_named(row.at(0), "span").at(0).inner));
    EXPECT_EQ(amounts, (std::vector<std::string>{"50,00\u00a0€", "0,12\u00a0€", "25,01\u00a0€"}));
}

} // namespace
} // namespace ormelis::render
