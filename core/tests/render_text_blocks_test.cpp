/*
 * Checks the HTML drawn for text, first-page content, terms of sale, legal footer, page number,
 * image, shape and free table. Each test fills a ContextFixture's render data and draws one
 * element with essai::draw from a fragment of JSON settings. It then compares the whole markup, or
 * the declarations and inner text that essai's find_by_testid and tags_named pick out of it. A
 * setting that is absent comes out as the literal "undefined" inside styles, and several golden
 * strings pin that. The free-table tests also check that free_table_rows keeps only the rows of
 * the element's own range in the render data.
 */
#include "essai_html.hpp"
#include "essai_render.hpp"
#include "render/elements.hpp"
#include "render/free_table.hpp"
#include "render/text_blocks.hpp"

#include <gtest/gtest.h>

namespace ormelis::render {
namespace {

using essai::ContextFixture;
using essai::Declarations;
using essai::draw;
using essai::known_element;

// ---- text -------------------------------------------------------------------------------------

TEST(RenderText, RichTextStaysRawAndPiecesValuesAreEscaped) {
    // The expected markup keeps the designer's tags and the &lt; entity as written and fills
    // {{document.code}}. It leaves {{client.name}} as it stands, since no client data is set, and
    // keeps the data-variable span with its own text.
    ContextFixture fixture;
    fixture.data.document.code = "D-12";
    fixture.data.company.name = "Bâti";
    EXPECT_EQ(
        draw(
            "text",
            R"("html":"<p>Devis <b>{{document.code}}</b> &lt; 2 {{client.name}} <span data-variable=\"company.name\">Société</span></p>")",
            fixture),
        R"(<div data-testid="RenderText" style="font-size:9px;color:#374151;font-family:Barlow;line-height:1.4">)"
        R"(<p>Devis <b>D-12</b> &lt; 2 {{client.name}} <span data-variable="company.name">Société</span></p></div>)");

    // Data from the piece cannot add markup to the designer's text.
    fixture.data.document.code = R"x(<img src=x onerror="a()">)x";
    // The code is escaped when it is put in place, so no img tag appears and its quotes become
    // &quot; inside the designer's <i>. The fontSize of 11 and the colour ff0000 replace the
    // defaults of 9px and #374151.
    const std::string html = draw(
        "text", R"("html":"<i>{{document.code}}</i>","fontSize":11,"color":"ff0000")", fixture);
    EXPECT_EQ(essai::tags_named(html, "img").size(), 0u);
    EXPECT_NE(html.find("<i>&lt;img src=x onerror=&quot;a()&quot;&gt;</i>"), std::string::npos)
        << html;
    // The bare colour gains a leading # and the size gains px; the font family comes from the
    // fixture's theme font, Barlow.
    EXPECT_EQ(essai::find_by_testid(html, "RenderText")->style(),
              (Declarations{{"font-size", "11px"},
                            {"color", "#ff0000"},
                            {"font-family", "Barlow"},
                            {"line-height", "1.4"}}));
}

// Both a missing html setting and an empty one give the same grey placeholder; its style has no
// line-height, unlike a text with content.
TEST(RenderText, EmptyTextSaysSo) {
    ContextFixture fixture;
    const std::string empty =
        R"(<div data-testid="RenderText" style="font-size:9px;color:#374151;font-family:Barlow"><span class="italic text-gray-300">Texte vide</span></div>)";
    EXPECT_EQ(draw("text", "", fixture), empty);
    EXPECT_EQ(draw("text", R"("html":"")", fixture), empty);
}

// ---- first-page content -----------------------------------------------------------------------

TEST(RenderFirstPageContent, NothingWithoutContent) {
    // Whether the content is unset or an empty string, the kind draws nothing at all, not even its
    // container.
    ContextFixture fixture;
    EXPECT_EQ(draw("firstPageContent", "", fixture), "");
    fixture.data.first_page_content = "";
    EXPECT_EQ(draw("firstPageContent", "", fixture), "");
}

TEST(RenderFirstPageContent, ProseWithVariables) {
    ContextFixture fixture;
    // The content's markup is written raw, but the value that fills its placeholder is escaped:
    // A&B becomes A&amp;B while the h2 and p stay tags.
    fixture.data.first_page_content = "<h2>Objet</h2><p>Devis {{document.code}}</p>";
    fixture.data.document.code = "A&B";
    EXPECT_EQ(
        draw("firstPageContent", "", fixture),
        R"(<div data-testid="RenderFirstPageContent" class="prose max-w-none prose-headings:mt-2 prose-headings:mb-1 prose-p:my-1 prose-ul:my-1 prose-ol:my-1 prose-sm" style="font-size:8px;font-family:Barlow;color:#374151;overflow:hidden;height:100%">)"
        R"(<h2>Objet</h2><p>Devis A&amp;B</p></div>)");
    // A fractional font size is written as given, 10.5px, without rounding.
    EXPECT_EQ(essai::find_by_testid(draw("firstPageContent", R"("fontSize":10.5)", fixture),
                                    "RenderFirstPageContent")
                  ->css("font-size"),
              "10.5px");
}

// ---- terms of sale ----------------------------------------------------------------------------

TEST(RenderCgv, Paragraphs) {
    using Pieces = std::vector<std::string_view>;
    // Each case pairs a terms text with the paragraphs expected from it.
    struct Case {
        std::string_view text;
        Pieces pieces;
    } cases[] = {
        {"", {""}},
        {"Une ligne", {"Une ligne"}},
        {"A\n\nB", {"A", "B"}},
        {"A\nsuite\n\nB", {"A\nsuite", "B"}},
        {"A\n\n", {"A", ""}},
        {"\n\nA", {"", "A"}},
        {"A\n\n\nB", {"A", "\nB"}},
        {"A\n\n\n\nB", {"A", "", "B"}},
    };
    // The cases show cgv_paragraphs splitting at each "\n\n", scanned from the left. "A\n\n\nB"
    // splits at its first two newlines and leaves "\nB", four newlines leave an empty piece
    // between A and B, a leading or trailing separator leaves an empty piece, and an empty text
    // gives one empty paragraph.
    for (const Case& c : cases)
        EXPECT_EQ(cgv_paragraphs(c.text), c.pieces) << c.text;
}

TEST(RenderCgv, ArticleParagraphsTakeTheTitleStyle) {
    ContextFixture fixture;
    // "Article 1" takes the title style and "article 2" does not, so the match is case-sensitive;
    // the body text is escaped, as in &lt;vaut&gt;. With no fontSize or columns set, the style
    // reads undefinedpx and undefined.
    fixture.data.cgv_text = "Article 1 – Objet\n\nLe présent devis <vaut> contrat.\n\narticle 2";
    EXPECT_EQ(
        draw("cgv", "", fixture),
        R"(<div data-testid="RenderCgv" style="font-size:undefinedpx;font-family:Barlow;column-count:undefined;column-gap:8px;line-height:1.3;color:#374151;font-weight:normal;font-style:normal;text-align:left;overflow:hidden;height:100%">)"
        R"(<p style="margin-bottom:3px;font-size:undefinedpx;color:#1f2937;font-weight:bold;font-style:normal;text-align:left;break-inside:avoid;break-after:avoid">Article 1 – Objet</p>)"
        R"(<p style="margin-bottom:3px">Le présent devis &lt;vaut&gt; contrat.</p>)"
        R"(<p style="margin-bottom:3px">article 2</p></div>)");

    // The trailing separator leaves a title paragraph and an empty second one. The content
    // settings go on the container and the title settings on the first paragraph.
    fixture.data.cgv_text = "Article 3\n\n";
    const std::string styled = draw(
        "cgv",
        R"("columns":2,"fontSize":6,"headerFontSize":7,"titleColor":"#111","titleFontWeight":"600","titleFontStyle":"italic","titleAlign":"center","contentColor":"#222","contentFontWeight":"300","contentFontStyle":"oblique","contentAlign":"justify")",
        fixture);
    EXPECT_EQ(essai::find_by_testid(styled, "RenderCgv")->style(),
              (Declarations{{"font-size", "6px"},
                            {"font-family", "Barlow"},
                            {"column-count", "2"},
                            {"column-gap", "8px"},
                            {"line-height", "1.3"},
                            {"color", "#222"},
                            {"font-weight", "300"},
                            {"font-style", "oblique"},
                            {"text-align", "justify"},
                            {"overflow", "hidden"},
                            {"height", "100%"}}));
    const auto paragraphs = essai::tags_named(styled, "p");
    // Two paragraphs: the styled title and the empty piece after the separator.
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[0].style(), (Declarations{{"margin-bottom", "3px"},
                                                   {"font-size", "7px"},
                                                   {"color", "#111"},
                                                   {"font-weight", "600"},
                                                   {"font-style", "italic"},
                                                   {"text-align", "center"},
                                                   {"break-inside", "avoid"},
                                                   {"break-after", "avoid"}}));
    EXPECT_EQ(paragraphs[1].inner, "");

    fixture.data.cgv_text = "";
    // An empty terms text still draws one paragraph, matching cgv_paragraphs("") giving one empty
    // piece.
    EXPECT_EQ(essai::tags_named(draw("cgv", "", fixture), "p").size(), 1u);
}

// ---- legal footer and page number -------------------------------------------------------------

TEST(RenderLegalFooter, Golden) {
    ContextFixture fixture;
    // The company parts are joined by " - " on one line with their labels, and the website sits in
    // its own div. The custom text is escaped but its {{document.code}} is left unfilled.
    auto& c = fixture.data.company;
    c.legal_form = "SARL";
    c.capital = "10 000,00 €";
    c.rcs = "Rennes 123";
    c.ape = "4331Z";
    c.vat_number = "FR12";
    c.website = "morvan.example";
    EXPECT_EQ(
        draw(
            "legalFooter",
            R"("fontSize":6.5,"color":"6b7280","align":"center","customText":"Assurance <décennale> {{document.code}}")",
            fixture),
        R"(<div data-testid="RenderLegalFooter" style="font-size:6.5px;color:#6b7280;text-align:center;font-family:Barlow;line-height:1.3">)"
        R"(<div>SARL - Capital 10 000,00 € - RCS Rennes 123 - A.P.E. : 4331Z - TVA Intracommunautaire FR12</div>)"
        R"(<div>morvan.example</div><div>Assurance &lt;décennale&gt; {{document.code}}</div></div>)");
}

TEST(RenderLegalFooter, PartsPresentAndNotEmpty) {
    ContextFixture fixture;
    // With no settings and no company data, the footer is an empty container whose style values
    // read undefined.
    EXPECT_EQ(
        draw("legalFooter", "", fixture),
        R"(<div data-testid="RenderLegalFooter" style="font-size:undefinedpx;color:#undefined;text-align:undefined;font-family:Barlow;line-height:1.3"></div>)");

    auto& c = fixture.data.company;
    c.capital = "5 000,00 €";
    c.website = "bati.example";
    // An empty legal form and RCS are skipped, so the line starts at Capital; an empty customText
    // adds no div.
    c.legal_form = "";
    c.rcs = "";
    std::string html = draw("legalFooter", R"("customText":"")", fixture);
    EXPECT_NE(html.find("><div>Capital 5 000,00 €</div><div>bati.example</div></div>"),
              std::string::npos)
        << html;

    // Without a website its div goes, and the APE value is escaped on the joined line.
    c.website.reset();
    c.ape = "A&B";
    html = draw("legalFooter", "", fixture);
    EXPECT_NE(html.find("><div>Capital 5 000,00 € - A.P.E. : A&amp;B</div></div>"),
              std::string::npos)
        << html;
}

TEST(RenderPageNumber, Golden) {
    ContextFixture fixture;
    // pageOfTotal writes "2 / 5"; with no format, and with the format "total", only the page
    // number 2 is written.
    fixture.data.page_number = 2;
    fixture.data.total_pages = 5;
    EXPECT_EQ(
        draw("pageNumber",
             R"("format":"pageOfTotal","fontSize":7,"color":"6b7280","align":"right")", fixture),
        R"(<div data-testid="RenderPageNumber" style="font-size:7px;color:#6b7280;text-align:right;font-family:Barlow">2 / 5</div>)");
    EXPECT_EQ(
        draw("pageNumber", "", fixture),
        R"(<div data-testid="RenderPageNumber" style="font-size:undefinedpx;color:#undefined;text-align:undefined;font-family:Barlow">2</div>)");
    EXPECT_EQ(essai::find_by_testid(draw("pageNumber", R"("format":"total")", fixture),
                                    "RenderPageNumber")
                  ->inner,
              "2");
}

// ---- image and shape --------------------------------------------------------------------------

TEST(RenderImage, AlwaysThePlaceholder) {
    // The file id and fit are ignored: the kind always draws the grey "Image" box.
    ContextFixture fixture;
    EXPECT_EQ(
        draw("image", R"("fileId":"f-1","objectFit":"cover")", fixture),
        R"(<div data-testid="RenderImage" class="flex size-full items-center justify-center rounded bg-gray-50 text-gray-300">Image</div>)");
}

// In these cases a line draws a top border coloured by fillColor unless borderColor is set, 1px
// wide unless borderWidth is set. An ellipse has radius 50%, a roundRect 4px, and a rect or a
// missing shapeType 0. Without a fill colour the background is transparent, and without a border
// colour the border is none.
TEST(RenderShape, Golden) {
    struct Case {
        const char* settings;
        const char* html;
    } cases[] = {
        {R"("shapeType":"line")",
         R"(<div class="flex h-full items-center"><div class="w-full" style="border-top:1px solid #1f2937"></div></div>)"},
        {R"("shapeType":"line","fillColor":"00ff00","borderWidth":2.5)",
         R"(<div class="flex h-full items-center"><div class="w-full" style="border-top:2.5px solid #00ff00"></div></div>)"},
        {R"("shapeType":"line","fillColor":"00ff00","borderColor":"ff0000")",
         R"(<div class="flex h-full items-center"><div class="w-full" style="border-top:1px solid #ff0000"></div></div>)"},
        {R"("shapeType":"ellipse","fillColor":"fef3c7")",
         R"(<div style="width:100%;height:100%;background-color:#fef3c7;border:none;border-radius:50%"></div>)"},
        {R"("shapeType":"roundRect","borderColor":"1f3a5f","borderWidth":0.5)",
         R"(<div style="width:100%;height:100%;background-color:transparent;border:0.5px solid #1f3a5f;border-radius:4px"></div>)"},
        {"",
         R"(<div style="width:100%;height:100%;background-color:transparent;border:none;border-radius:0"></div>)"},
        {R"("shapeType":"rect","fillColor":"eeeeee","borderColor":"333333")",
         R"(<div style="width:100%;height:100%;background-color:#eeeeee;border:1px solid #333333;border-radius:0"></div>)"},
    };
    ContextFixture fixture;
    for (const Case& c : cases)
        EXPECT_EQ(draw("shape", c.settings, fixture), c.html) << c.settings;
}

// ---- free table -------------------------------------------------------------------------------

// The texts of the body cells, row by row.
std::vector<std::vector<std::string>> body_cells(const std::string& html) {
    // Reads only the first tbody; each inner vector holds the raw inner markup of one row's cells.
    std::vector<std::vector<std::string>> rows;
    const auto body = essai::tags_named(html, "tbody").at(0);
    for (const auto& tr : essai::tags_named(body.inner, "tr")) {
        auto& row = rows.emplace_back();
        for (const auto& td : essai::tags_named(tr.inner, "td"))
            row.push_back(td.inner);
    }
    return rows;
}

TEST(RenderFreeTable, Golden) {
    ContextFixture fixture;
    // With the solid border style, header cells take a #d1d5db border and body cells #e5e7eb; an
    // empty body cell shows an em dash.
    EXPECT_EQ(
        draw(
            "freeTable",
            R"("headers":["Lot","Montant"],"rows":[["Plâtrerie",""]],"borderStyle":"solid","fontSize":8,"headerBgColor":"f3f4f6","headerTextColor":"111827")",
            fixture),
        R"(<table data-testid="RenderFreeTable" class="w-full" style="font-size:8px;font-family:Barlow;border-collapse:collapse"><thead><tr>)"
        R"(<th style="background-color:#f3f4f6;color:#111827;padding:1.5px 3px;font-weight:600;border:0.5px solid #d1d5db">Lot</th>)"
        R"(<th style="background-color:#f3f4f6;color:#111827;padding:1.5px 3px;font-weight:600;border:0.5px solid #d1d5db">Montant</th>)"
        R"(</tr></thead><tbody><tr>)"
        R"(<td class="px-1 py-0.5" style="border:0.5px solid #e5e7eb">Plâtrerie</td>)"
        R"(<td class="px-1 py-0.5" style="border:0.5px solid #e5e7eb">—</td>)"
        R"(</tr></tbody></table>)");

    // With no headers or rows, the table keeps an empty header row and an empty body.
    EXPECT_EQ(
        draw("freeTable", "", fixture),
        R"(<table data-testid="RenderFreeTable" class="w-full" style="font-size:undefinedpx;font-family:Barlow;border-collapse:collapse"><thead><tr></tr></thead><tbody></tbody></table>)");
    // Any border style other than solid, here dashed, draws none. The header text is escaped, and
    // missing header colours read #undefined.
    const std::string unstyled =
        draw("freeTable", R"("headers":["<A>"],"rows":[["x"]],"borderStyle":"dashed")", fixture);
    EXPECT_EQ(essai::tags_named(unstyled, "th").at(0).style(),
              (Declarations{{"background-color", "#undefined"},
                            {"color", "#undefined"},
                            {"padding", "1.5px 3px"},
                            {"font-weight", "600"},
                            {"border", "none"}}));
    EXPECT_EQ(essai::tags_named(unstyled, "th").at(0).inner, "&lt;A&gt;");
    EXPECT_EQ(essai::tags_named(unstyled, "td").at(0).css("border"), "none");
}

TEST(RenderFreeTable, CellsFillPlaceholdersAndVariableSpans) {
    ContextFixture fixture;
    // Placeholder values are escaped, and a data-variable span becomes a font-medium span holding
    // the escaped company name. An unknown or unset {{document.sender}} becomes an empty cell,
    // where the text kind would have kept the placeholder.
    fixture.data.document.code = "D<12>";
    fixture.data.company.name = "Bâti & Fils";
    const std::string html = draw(
        "freeTable",
        R"("rows":[["<b>{{document.code}}</b> <span data-variable=\"company.name\">Société</span>", "{{document.sender}}"]])",
        fixture);
    EXPECT_EQ(body_cells(html),
              (std::vector<std::vector<std::string>>{
                  {R"(<b>D&lt;12&gt;</b> <span class="font-medium">Bâti &amp; Fils</span>)", ""}}));

    // A value that looks like a variable span is text, not a second lookup.
    fixture.data.document.code = R"(<span data-variable="company.name">x</span>)";
    // Substitution is a single pass: a value that holds span markup is escaped, not looked up
    // again.
    EXPECT_EQ(body_cells(draw("freeTable", R"("rows":[["{{document.code}}"]])", fixture)),
              (std::vector<std::vector<std::string>>{
                  {R"(&lt;span data-variable=&quot;company.name&quot;&gt;x&lt;/span&gt;)"}}));
}

// A range is taken as start included and end excluded, and its end is clipped to the row count. A
// start past the end, an empty range and a reversed range all give no rows.
TEST(RenderFreeTable, RowsOfThePageRange) {
    const std::vector<std::vector<std::string>> six = {{"0"}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}};
    struct Case {
        const char* name;
        std::optional<donnees::RowRange> range; // for the element "ft"
        std::vector<std::string> rows;
    } cases[] = {
        {"no range", std::nullopt, {"0", "1", "2", "3", "4", "5"}},
        {"2 to 4", donnees::RowRange{2, 4}, {"2", "3"}},
        {"clipped", donnees::RowRange{4, 40}, {"4", "5"}},
        {"past the end", donnees::RowRange{7, 9}, {}},
        {"empty", donnees::RowRange{3, 3}, {}},
        {"reversed", donnees::RowRange{4, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContextFixture fixture;
        // The map is optional; it is made present and given a range for another element, so the
        // case with no entry for "ft" checks that only the element's own id is used.
        fixture.data.element_content_ranges.emplace();
        (*fixture.data.element_content_ranges)["autre"] = donnees::RowRange{0, 1};
        if (c.range)
            (*fixture.data.element_content_ranges)["ft"] = *c.range;
        const std::string html =
            draw("freeTable", R"("rows":[["0"],["1"],["2"],["3"],["4"],["5"]])", fixture, "ft");
        std::vector<std::string> drawn;
        for (const auto& row : body_cells(html))
            drawn.push_back(row.at(0));
        EXPECT_EQ(drawn, c.rows);
        // free_table_rows, called on the rows without drawing, keeps the same number of rows as
        // the drawn table.
        EXPECT_EQ(free_table_rows(six, fixture.data, "ft").size(), c.rows.size());
    }
}

} // namespace
} // namespace ormelis::render
