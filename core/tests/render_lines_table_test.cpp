/*
 * Tests the lines table drawing and the helpers behind it: which columns show and in what order,
 * how rules are chosen from the border settings, how each kind of row is styled, and the exact
 * markup produced. Each case writes an element as JSON and reads it into a known element. Its
 * settings then either feed lines_table_columns, table_borders or row_style, or the element is
 * drawn by render_lines_table against a ContextFixture's data. Most drawing tests start from one
 * titled section with two priced lines around a text line, change that data or the settings, and
 * read the HTML back through the essai probe.
 */
#include "essai_html.hpp"
#include "essai_render.hpp"
#include "render/lines_table.hpp"

#include <gtest/gtest.h>

namespace ormelis::render {
namespace {

using essai::ContextFixture;
using essai::Declarations;
using essai::known_element;
using essai::Tag;

// Builds a lines table element with id lt at a fixed place and size. The settings are pasted raw
// after a comma, so they must be JSON members without braces; for example "columns":[] gives
// {...,"type":"linesTable","columns":[]}.
std::string table_json(std::string_view type, std::string_view settings = "") {
    std::string out = R"({"id":"lt","x":10,"y":80,"w":190,"h":150,"type":")";
    out += type;
    out += '"';
    if (!settings.empty()) {
        out += ',';
        out += settings;
    }
    out += '}';
    return out;
}

// A priced line with every display field filled; the 12 and the m² are what the quantity test
// looks for.
donnees::LineRenderData priced(std::string id, std::string designation) {
    donnees::LineRenderData item;
    item.id = std::move(id);
    item.designation = std::move(designation);
    item.ref = "R1";
    item.qty = "12";
    item.unit = "m²";
    item.pu = "10,00 €";
    item.vat = "20 %";
    item.ht = "120,00 €";
    item.ttc = "144,00 €";
    return item;
}

// A text line: only an id and its text, flagged is_text, which the table draws as one cell
// spanning every column.
donnees::LineRenderData text_line(std::string id, std::string text) {
    donnees::LineRenderData item;
    item.id = std::move(id);
    item.designation = std::move(text);
    item.is_text = true;
    return item;
}

// One level-1 section, titled and priced, holding lines a, b (a text line) and c. The section has
// no id, so its heading row carries no data-line-id.
ContextFixture piece() {
    ContextFixture fixture;
    donnees::SectionRenderData section;
    section.section = "1 Gros œuvre";
    section.level = 1;
    section.amount_ht = "240,00 €";
    section.items = {priced("a", "Béton"), text_line("b", "Note"), priced("c", "Coffrage")};
    fixture.data.lines.push_back(std::move(section));
    return fixture;
}

// The fixture is taken by reference, so a test can change its data between draws and see the
// change.
std::string draw_table(std::string_view type, std::string_view settings, ContextFixture& fixture) {
    return render_lines_table(known_element(table_json(type, settings)), fixture.context());
}

// Header labels with entities decoded, so accented text compares as written.
std::vector<std::string> header_labels(const std::string& html) {
    std::vector<std::string> labels;
    for (const Tag& th : essai::tags_named(html, "th"))
        labels.push_back(essai::unescape_html(th.inner));
    return labels;
}

// A column without a key is listed as ?, so it still shows up in the comparison.
std::vector<std::string> keys(const std::vector<kinds::LinesTableColumn>& columns) {
    std::vector<std::string> out;
    for (const auto& c : columns)
        out.push_back(c.key.value_or("?"));
    return out;
}

// Always parses the element as linesTable, so the border and row style tests read the generic
// table's settings.
kinds::LinesTableConfig config_of(std::string_view settings) {
    const kinds::KnownElement e = known_element(table_json("linesTable", settings));
    return std::get<kinds::LinesTable>(e.kind).settings;
}

// Without a columns setting each kind has its default list: the generic table ends with three
// advancement columns and the quote table with amountTTC. A columns list replaces the default and
// shows only entries whose visible is true. columnOrder moves the listed keys to the front in its
// order, the rest follow in default order, and an empty columnOrder changes nothing.
TEST(RenderLinesTable, ColumnPipeline) {
    using Keys = std::vector<std::string>;
    struct Case {
        const char* type;
        const char* settings;
        Keys expected;
    } cases[] = {
        {"linesTable",
         "",
         {"reference", "designation", "quantity", "unit", "unitPrice", "vat", "amountHT",
          "monthAdvancement", "previousAdvancement", "cumulativeAdvancement"}},
        {"quoteLinesTable",
         "",
         {"reference", "designation", "quantity", "unit", "unitPrice", "vat", "amountHT",
          "amountTTC"}},
        {"linesTable", R"("columns":[{"key":"designation","visible":true}])", {"designation"}},
        {"linesTable", R"("columns":[])", {}},
        // Later duplicates are dropped, even when the first is hidden.
        {"linesTable",
         R"("columns":[{"key":"vat","visible":false},{"key":"vat","visible":true},{"key":"reference","visible":true},{"key":"reference","visible":true,"label":"B"}])",
         {"reference"}},
        // Only true shows.
        {"linesTable",
         R"("columns":[{"key":"vat"},{"key":"reference","visible":true}])",
         {"reference"}},
        {"quoteLinesTable",
         R"("columnOrder":["amountHT","reference"])",
         {"amountHT", "reference", "designation", "quantity", "unit", "unitPrice", "vat",
          "amountTTC"}},
        // The unit follows the quantity whatever the order says.
        {"quoteLinesTable",
         R"("columnOrder":["unit","amountHT","quantity"])",
         {"amountHT", "quantity", "unit", "reference", "designation", "unitPrice", "vat",
          "amountTTC"}},
        {"quoteLinesTable",
         R"("columns":[{"key":"unit","visible":true},{"key":"designation","visible":true},{"key":"quantity","visible":true}])",
         {"designation", "quantity", "unit"}},
        {"quoteLinesTable",
         R"("columnOrder":[])",
         {"reference", "designation", "quantity", "unit", "unitPrice", "vat", "amountHT",
          "amountTTC"}},
    };
    for (const Case& c : cases) {
        const kinds::KnownElement e = known_element(table_json(c.type, c.settings));
        const auto index = kinds::kind_index(e.kind);
        // Only the quote kind and the generic kind appear in the cases, and both hold the same
        // config type, so one reference can bind to either branch.
        const auto& config = index == kinds::KindIndex::QuoteLinesTable
                                 ? std::get<kinds::QuoteLinesTable>(e.kind).settings
                                 : std::get<kinds::LinesTable>(e.kind).settings;
        EXPECT_EQ(keys(lines_table_columns(index, config)), c.expected) << c.type << c.settings;
    }
}

TEST(RenderLinesTable, DefaultHeaderWidths) {
    ContextFixture fixture = piece();
    const std::string html = draw_table("linesTable", "", fixture);
    const auto th = essai::tags_named(html, "th");
    // The ten default columns of the generic table, with the reference first, labelled Réf.
    ASSERT_EQ(th.size(), 10u);
    EXPECT_EQ(header_labels(html).front(), "Réf.");
    EXPECT_EQ(th[0].css("width"), "5.384615384615385%");
    EXPECT_EQ(th[1].css("width"), "29.230769230769234%");
    // The header cell's declarations, in order.
    EXPECT_EQ(th[0].style(), (Declarations{{"background-color", "#1f2937"},
                                           {"color", "#ffffff"},
                                           {"width", "5.384615384615385%"},
                                           {"text-align", "left"},
                                           {"padding", "2px 3px"},
                                           {"font-size", "9px"},
                                           {"font-weight", "600"},
                                           {"border-right", "none"},
                                           {"border-bottom", "none"},
                                           {"white-space", "normal"},
                                           {"overflow-wrap", "break-word"},
                                           {"line-height", "1.1"}}));

    const std::string single = draw_table(
        "linesTable", R"("columns":[{"key":"designation","visible":true,"width":50}])", fixture);
    // A single column of width 50 takes all the visible width: 50 / 50 gives 100%.
    EXPECT_EQ(essai::tags_named(single, "th").at(0).css("width"), "100%");
    // Without any width the columns share the table; one width missing among others is NaN.
    const std::string unsized = draw_table(
        "linesTable",
        R"("columns":[{"key":"designation","visible":true},{"key":"vat","visible":true},{"key":"unitPrice","visible":true}])",
        fixture);
    EXPECT_EQ(essai::tags_named(unsized, "th").at(0).css("width"), "33.333333333333336%");
    const std::string partly = draw_table(
        "linesTable",
        R"("columns":[{"key":"designation","visible":true,"width":10},{"key":"vat","visible":true}])",
        fixture);
    EXPECT_EQ(essai::tags_named(partly, "th").at(1).css("width"), "NaN%");
    // A column with no align setting writes the word undefined as its text-align.
    EXPECT_EQ(essai::tags_named(partly, "th").at(1).css("text-align"), "undefined");
}

// With no visible column the header row is empty and every body row is drawn with no cells, yet
// each row is still written.
TEST(RenderLinesTable, NoVisibleColumn) {
    ContextFixture fixture = piece();
    const std::string html = draw_table("linesTable", R"("columns":[])", fixture);
    EXPECT_NE(html.find("<thead><tr></tr></thead>"), std::string::npos);
    const auto rows = essai::tags_named(html, "tr");
    ASSERT_EQ(rows.size(), 5u); // header, section heading, three items
    EXPECT_EQ(rows[1].inner, "");
    EXPECT_EQ(rows[2].inner, "");
    // The only td is the text line's spanning cell, and its colSpan is the count of visible
    // columns, here zero.
    EXPECT_EQ(essai::tags_named(html, "td").at(0).attr("colSpan"), "0");
}

// The generic and invoice tables add the unit to the quantity when the unit column is hidden. The
// quote table never does, and a visible unit column or an empty unit leaves the bare quantity.
TEST(RenderLinesTable, QuantityTakesTheUnitOnlyWhenNoUnitColumn) {
    ContextFixture fixture = piece();
    const char* columns =
        R"("columns":[{"key":"designation","visible":true},{"key":"quantity","visible":true},{"key":"unit","visible":false}])";
    const auto quantity_cell = [&](std::string_view type, const char* settings) {
        const std::string html = draw_table(type, settings, fixture);
        // Line a's row is found by its data-line-id; its inner markup holds every cell of that
        // row.
        return essai::tags_with(html, "data-line-id", "a").at(0).inner;
    };
    EXPECT_NE(quantity_cell("linesTable", columns).find(">12 m²</td>"), std::string::npos);
    EXPECT_NE(quantity_cell("invoiceLinesTable", columns).find(">12 m²</td>"), std::string::npos);
    EXPECT_NE(quantity_cell("quoteLinesTable", columns).find(">12</td>"), std::string::npos);
    EXPECT_NE(quantity_cell("linesTable", "").find(">12</td>"), std::string::npos);
    fixture.data.lines[0].items[0].unit = "";
    EXPECT_NE(quantity_cell("linesTable", columns).find(">12</td>"), std::string::npos);
}

// The quote table has eight default columns, and its heading row merges reference and designation
// into one cell spanning two, leaving seven cells. The title sits in that cell, left-aligned, and
// this level-1 section is indented by 13px.
TEST(RenderLinesTable, SectionHeadingMergesReferenceAndDesignation) {
    ContextFixture fixture = piece();
    const std::string html = draw_table("quoteLinesTable", "", fixture);
    const Tag heading = essai::tags_named(html, "tr").at(1);
    const auto cells = essai::tags_named(heading.inner, "td");
    ASSERT_EQ(cells.size(), 7u);
    EXPECT_EQ(cells[0].attr("colSpan"), "2");
    EXPECT_EQ(essai::unescape_html(cells[0].inner), "1 Gros œuvre");
    EXPECT_EQ(cells[0].css("text-align"), "left");
    EXPECT_EQ(cells[0].css("padding-left"), "13px");
    EXPECT_EQ(cells[5].inner, "240,00 €"); // amountHT
    EXPECT_EQ(cells[6].inner, "");         // no section TTC

    // Designation before reference still merges; the title sits at the first of the two.
    const std::string swapped =
        draw_table("quoteLinesTable", R"("columnOrder":["designation","reference"])", fixture);
    EXPECT_EQ(
        essai::tags_named(essai::tags_named(swapped, "tr").at(1).inner, "td").at(0).attr("colSpan"),
        "2");

    // Without the reference there is no title at all.
    const std::string no_reference = draw_table(
        "quoteLinesTable",
        R"("columns":[{"key":"designation","visible":true},{"key":"amountHT","visible":true}])",
        fixture);
    // Without the reference column nothing is merged and the title is dropped: the designation
    // cell is empty and only the amount remains.
    const auto plain = essai::tags_named(essai::tags_named(no_reference, "tr").at(1).inner, "td");
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].inner, "");
    EXPECT_EQ(plain[1].inner, "240,00 €");
    EXPECT_EQ(no_reference.find("Gros"), std::string::npos);

    // An empty title draws no heading row.
    fixture.data.lines[0].section = "";
    // The untitled section leaves four rows: the header and the three lines.
    EXPECT_EQ(essai::tags_named(draw_table("quoteLinesTable", "", fixture), "tr").size(), 4u);
}

TEST(RenderLinesTable, BorderModel) {
    struct Case {
        const char* settings;
        std::optional<std::string> top, bottom, left, right;
        std::string row, column, strong;
    } cases[] = {
        {R"("borderStyle":"solid")", "0.5px solid #d1d5db", "0.5px solid #d1d5db",
         "0.5px solid #d1d5db", "0.5px solid #d1d5db", "0.5px solid #d1d5db", "0.5px solid #d1d5db",
         "0.5px solid #d1d5db"},
        {"", {}, {}, {}, {}, "none", "none", "0.5px solid #d1d5db"},
        {R"("borderStyle":"dashed")", {}, {}, {}, {}, "none", "none", "0.5px solid #d1d5db"},
        {R"("border":{"width":2})", {}, {}, {}, {}, "none", "none", "2px solid #d1d5db"},
        {R"("border":{"color":"ff0000","sides":{"top":true,"inner":true,"innerVertical":false}})",
         "0.5px solid #ff0000",
         {},
         {},
         {},
         "0.5px solid #ff0000",
         "none",
         "0.5px solid #ff0000"},
        {R"("border":{"width":0,"sides":{"top":true,"innerHorizontal":true}})",
         {},
         {},
         {},
         {},
         "none",
         "none",
         "0.5px solid #d1d5db"},
        {R"("borderStyle":"solid","border":{"width":1.5,"sides":{"left":true,"right":true,"bottom":true}})",
         {},
         "1.5px solid #d1d5db",
         "1.5px solid #d1d5db",
         "1.5px solid #d1d5db",
         "none",
         "none",
         "1.5px solid #d1d5db"},
    };
    for (const Case& c : cases) {
        const TableBorders b = table_borders(config_of(c.settings));
        EXPECT_EQ(b.top, c.top) << c.settings;
        EXPECT_EQ(b.bottom, c.bottom) << c.settings;
        EXPECT_EQ(b.left, c.left) << c.settings;
        EXPECT_EQ(b.right, c.right) << c.settings;
        EXPECT_EQ(b.row, c.row) << c.settings;
        EXPECT_EQ(b.column, c.column) << c.settings;
        EXPECT_EQ(b.strong, c.strong) << c.settings;
    }
    // Only a visible rule gives a declaration, and a negative width gives none even when the rule
    // is visible.
    EXPECT_EQ(border_css(0.75, "#000", true), "0.75px solid #000");
    EXPECT_EQ(border_css(0.75, "#000", false), std::nullopt);
    EXPECT_EQ(border_css(-1, "#000", true), std::nullopt);
}

// A solid table carries its four outer rules on the table element, after collapse, font size and
// fixed layout; without fillPageHeight no filler div is drawn.
TEST(RenderLinesTable, OuterBordersAndFiller) {
    ContextFixture fixture = piece();
    const std::string solid =
        draw_table("linesTable", R"("borderStyle":"solid","headerFontSize":7)", fixture);
    EXPECT_EQ(essai::tags_named(solid, "table").at(0).style(),
              (Declarations{{"border-collapse", "collapse"},
                            {"font-size", "7px"},
                            {"table-layout", "fixed"},
                            {"border-top", "0.5px solid #d1d5db"},
                            {"border-bottom", "0.5px solid #d1d5db"},
                            {"border-left", "0.5px solid #d1d5db"},
                            {"border-right", "0.5px solid #d1d5db"}}));
    EXPECT_FALSE(essai::find_by_testid(solid, "RenderLinesTableFiller"));

    // fillPageHeight moves the bottom rule off the table onto a flex-1 filler after it. The filler
    // also repeats the side rules, so the frame reaches down through the remaining height of the
    // flex column.
    const std::string filled =
        draw_table("linesTable", R"("borderStyle":"solid","fillPageHeight":true)", fixture);
    EXPECT_EQ(essai::tags_named(filled, "table").at(0).css("border-bottom"), "none");
    const auto filler = essai::find_by_testid(filled, "RenderLinesTableFiller");
    ASSERT_TRUE(filler);
    EXPECT_EQ(filler->attr("class"), "flex-1");
    EXPECT_EQ(filler->style(), (Declarations{{"border-left", "0.5px solid #d1d5db"},
                                             {"border-right", "0.5px solid #d1d5db"},
                                             {"border-bottom", "0.5px solid #d1d5db"}}));
    EXPECT_TRUE(filled.ends_with(
        R"(</tbody></table><div data-testid="RenderLinesTableFiller" class="flex-1" style="border-left:0.5px solid #d1d5db;border-right:0.5px solid #d1d5db;border-bottom:0.5px solid #d1d5db"></div></div>)"));
    // Without rules the filler has no style at all.
    EXPECT_NE(draw_table("linesTable", R"("fillPageHeight":true)", fixture)
                  .find(R"(<div data-testid="RenderLinesTableFiller" class="flex-1"></div>)"),
              std::string::npos);
}

// Lines are striped per section: the second line of each section (b, then e) gets the stripe, the
// text line counts as a line, and the first line of a new section starts unstriped again.
TEST(RenderLinesTable, RowsCarryLineIdsAndStripes) {
    ContextFixture fixture = piece();
    // Line b loses its id, so its row carries no data-line-id and reads back as nullopt.
    fixture.data.lines[0].items[1].id.reset();
    donnees::SectionRenderData second;
    second.section = "2 Lot";
    second.items = {priced("d", "Enduit"), priced("e", "Peinture")};
    fixture.data.lines.push_back(second);

    const std::string html = draw_table("linesTable", R"("stripedRows":true)", fixture);
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> rows;
    // Only item rows carry a style attribute; the header and heading rows are left out.
    for (const Tag& tr : essai::tags_named(html, "tr"))
        if (tr.has("style"))
            rows.emplace_back(tr.attr("data-line-id"), tr.css("background-color"));
    using R = decltype(rows);
    // stripedRows without stripedColor writes the missing colour as #undefined.
    EXPECT_EQ(rows, (R{{"a", "transparent"},
                       {std::nullopt, "#undefined"},
                       {"c", "transparent"},
                       {"d", "transparent"},
                       {"e", "#undefined"}}));

    const std::string coloured =
        draw_table("linesTable", R"("stripedRows":true,"stripedColor":"f9fafb")", fixture);
    EXPECT_EQ(essai::tags_with(coloured, "data-line-id", "e").at(0).css("background-color"),
              "#f9fafb");
    // A stripe colour without stripedRows stripes nothing.
    EXPECT_EQ(essai::tags_with(draw_table("linesTable", R"("stripedColor":"f9fafb")", fixture),
                               "data-line-id", "e")
                  .at(0)
                  .css("background-color"),
              "transparent");
}

// The print view measures heading rows as it measures lines, through the same attribute: a
// heading estimated instead could leave the last row of a page cut.
TEST(RenderLinesTable, HeadingRowsCarryTheirSectionLineId) {
    // The section id is escaped in the attribute as s&lt;1&gt;, and the probe decodes it back to
    // s<1> when matching.
    ContextFixture fixture = piece();
    fixture.data.lines[0].id = "s<1>";
    donnees::SectionRenderData untitled;
    untitled.id = "s2";
    untitled.items = {priced("d", "Enduit")};
    fixture.data.lines.push_back(untitled);

    const std::string html = draw("linesTable", "", fixture);
    const auto heading = essai::tags_with(html, "data-line-id", "s<1>");
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_EQ(heading[0].name, "tr");
    EXPECT_NE(heading[0].inner.find("1 Gros œuvre"), std::string::npos);
    EXPECT_NE(html.find(R"(<tr data-line-id="s&lt;1&gt;">)"), std::string::npos);
    // A section without a title draws no heading row, so its id is nowhere.
    EXPECT_TRUE(essai::tags_with(html, "data-line-id", "s2").empty());
}

// The notice appears only on a continuation page with a non-empty continuationText. It takes the
// header's colours and font size, writes missing ones as #undefined and undefinedpx, escapes its
// text and sits just before the table.
TEST(RenderLinesTable, ContinuationNotice) {
    ContextFixture fixture = piece();
    const char* settings = R"("continuationText":"Suite <du> devis")";
    EXPECT_FALSE(essai::find_by_testid(draw_table("linesTable", settings, fixture),
                                       "RenderLinesTableContinuation"));
    fixture.data.is_continuation = true;
    const std::string html = draw_table("linesTable", settings, fixture);
    EXPECT_NE(
        html.find(
            R"(<div data-testid="RenderLinesTableContinuation" style="background-color:#undefined;color:#undefined;font-size:undefinedpx;font-style:italic;padding:2px 3px">Suite &lt;du&gt; devis</div><table)"),
        std::string::npos);
    const std::string styled = draw_table(
        "linesTable",
        R"("continuationText":"Suite","headerBgColor":"000000","headerTextColor":"eeeeee","headerFontSize":8)",
        fixture);
    EXPECT_EQ(essai::find_by_testid(styled, "RenderLinesTableContinuation")->style(),
              (Declarations{{"background-color", "#000000"},
                            {"color", "#eeeeee"},
                            {"font-size", "8px"},
                            {"font-style", "italic"},
                            {"padding", "2px 3px"}}));
    EXPECT_FALSE(
        essai::find_by_testid(draw_table("linesTable", R"("continuationText":"")", fixture),
                              "RenderLinesTableContinuation"));
}

// row_style lays each row kind's rowStyles entry over defaults taken from the flat settings.
// Header rows get their background from headerBgColor, with white text. Section rows are bold on
// f3f4f6 in sectionTextColor. Text rows have no background and are italic in 6b7280. Plain lines
// have no background and are not bold. bodyFontSize sets the size of section rows and lines unless
// an entry names its own.
TEST(RenderLinesTable, RowStylesOverrideDefaults) {
    const kinds::LinesTableConfig config = config_of(
        R"("headerBgColor":"111111","bodyFontSize":7,"sectionTextColor":"222222",
           "rowStyles":{"header":{"fontSize":11,"bold":false,"italic":true,"borderBottom":true},
                        "subtotal":{"bgColor":"333333","borderTop":true},
                        "line":{"textColor":"444444"}})");
    const RowStyle header = row_style(config, "header");
    EXPECT_EQ(header.background, "111111");
    EXPECT_EQ(header.text_color, "ffffff");
    EXPECT_EQ(header.font_size, 11);
    EXPECT_FALSE(header.bold);
    EXPECT_TRUE(header.italic);
    EXPECT_FALSE(header.border_top);
    EXPECT_TRUE(header.border_bottom);
    const RowStyle section = row_style(config, "section");
    EXPECT_EQ(section.background, "f3f4f6");
    EXPECT_EQ(section.text_color, "222222");
    EXPECT_EQ(section.font_size, 7);
    EXPECT_TRUE(section.bold);
    const RowStyle subtotal = row_style(config, "subtotal");
    EXPECT_EQ(subtotal.background, "333333");
    EXPECT_TRUE(subtotal.border_top);
    const RowStyle text = row_style(config, "text");
    EXPECT_EQ(text.background, std::nullopt);
    EXPECT_EQ(text.text_color, "6b7280");
    EXPECT_TRUE(text.italic);
    const RowStyle line = row_style(config, "line");
    EXPECT_EQ(line.background, std::nullopt);
    EXPECT_EQ(line.text_color, "444444");
    EXPECT_EQ(line.font_size, 7);
    EXPECT_FALSE(line.bold);

    // The header cell takes the strong rule below and its italic style.
    ContextFixture fixture = piece();
    // In the drawing, header borderTop and borderBottom both become the 0.5px strong rule on the
    // th, and italic becomes its font-style.
    const std::string html = draw_table(
        "linesTable",
        R"("rowStyles":{"header":{"italic":true,"borderTop":true,"borderBottom":true}})", fixture);
    const Tag th = essai::tags_named(html, "th").at(0);
    EXPECT_EQ(th.css("font-style"), "italic");
    EXPECT_EQ(th.css("border-top"), "0.5px solid #d1d5db");
    EXPECT_EQ(th.css("border-bottom"), "0.5px solid #d1d5db");
}

// Widths 30 and 10 share the table as 30 / 40 = 75% and 10 / 40 = 25%. With no reference column
// the heading row has no title, only the section amount under amountHT. The text line spans both
// columns, and the last column's right rule is none. bodyFontSize is unset, so the table and body
// font sizes read undefinedpx.
TEST(RenderLinesTable, ShortTableGolden) {
    ContextFixture fixture;
    donnees::SectionRenderData section;
    section.section = "Lot 1";
    section.level = 1;
    section.amount_ht = "100,00 €";
    donnees::LineRenderData line;
    line.id = "l1";
    line.designation = "Béton";
    line.ht = "100,00 €";
    section.items = {line, text_line("t1", "Note")};
    fixture.data.lines.push_back(section);
    const std::string html = draw_table(
        "quoteLinesTable",
        R"("borderStyle":"solid","columns":[{"key":"designation","label":"Désignation","visible":true,"width":30,"align":"left"},{"key":"amountHT","label":"Montant HT","visible":true,"width":10,"align":"right"}])",
        fixture);
    const std::string rule = "0.5px solid #d1d5db";
    EXPECT_EQ(
        html,
        R"(<div data-testid="RenderLinesTable" class="flex h-full flex-col overflow-hidden" style="font-family:Barlow">)"
        R"(<table class="w-full" style="border-collapse:collapse;font-size:undefinedpx;table-layout:fixed;border-top:0.5px solid #d1d5db;border-bottom:0.5px solid #d1d5db;border-left:0.5px solid #d1d5db;border-right:0.5px solid #d1d5db"><thead><tr>)"
        R"(<th style="background-color:#1f2937;color:#ffffff;width:75%;text-align:left;padding:2px 3px;font-size:9px;font-weight:600;border-right:0.5px solid #d1d5db;border-bottom:0.5px solid #d1d5db;white-space:normal;overflow-wrap:break-word;line-height:1.1">Désignation</th>)"
        R"(<th style="background-color:#1f2937;color:#ffffff;width:25%;text-align:right;padding:2px 3px;font-size:9px;font-weight:600;border-right:none;border-bottom:0.5px solid #d1d5db;white-space:normal;overflow-wrap:break-word;line-height:1.1">Montant HT</th>)"
        R"(</tr></thead><tbody style="font-size:undefinedpx">)"
        R"(<tr><td style="background-color:#f3f4f6;color:#1f2937;font-weight:600;padding:2px 3px;font-size:8px;border-right:0.5px solid #d1d5db;border-bottom:0.5px solid #d1d5db;text-align:left"></td>)"
        R"(<td style="background-color:#f3f4f6;color:#1f2937;font-weight:600;padding:2px 3px;font-size:8px;border-right:none;border-bottom:0.5px solid #d1d5db;text-align:right">100,00 €</td></tr>)"
        R"(<tr data-line-id="l1" style="background-color:transparent"><td style="text-align:left;padding:1.5px 3px;font-size:8px;font-weight:400;border-right:0.5px solid #d1d5db;border-bottom:0.5px solid #d1d5db">Béton</td>)"
        R"(<td style="text-align:right;padding:1.5px 3px;font-size:8px;font-weight:400;border-right:none;border-bottom:0.5px solid #d1d5db">100,00 €</td></tr>)"
        R"(<tr data-line-id="t1" style="background-color:transparent"><td colSpan="2" style="text-align:left;padding:1.5px 3px;padding-left:13px;color:#6b7280;font-size:8px;font-weight:400;font-style:italic;white-space:pre-wrap;border-bottom:0.5px solid #d1d5db">Note</td></tr>)"
        R"(</tbody></table></div>)");
}

// With no section at all, the quote table still draws its eight header cells over an empty body.
TEST(RenderLinesTable, EmptyLinesGiveHeaderAndEmptyBody) {
    ContextFixture fixture;
    const std::string html = draw_table("quoteLinesTable", "", fixture);
    EXPECT_EQ(essai::tags_named(html, "th").size(), 8u);
    EXPECT_NE(html.find(R"(<tbody style="font-size:undefinedpx"></tbody>)"), std::string::npos);
}

} // namespace
} // namespace ormelis::render
