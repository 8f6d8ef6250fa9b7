/*
 * Tests the drawing of the documentInfo and documentTitle elements. Each is rendered through draw
 * from a JSON settings fragment and a ContextFixture whose document data piece() fills in. The
 * documentInfo tests read the table back into "label=value" rows with table_rows, so one case
 * table can check row filtering, the appended amount rows, span pairing and the dash shown for
 * missing values. Other documentInfo tests pin golden markup, borders, escaping and
 * document_info_cell called on its own. The documentTitle tests cover which text the title shows
 * and how style and alignment settings become classes and CSS declarations.
 */
#include "essai_html.hpp"
#include "essai_render.hpp"
#include "render/document_info.hpp"
#include "render/document_title.hpp"
#include "render/elements.hpp"

#include <gtest/gtest.h>

namespace ormelis::render {
namespace {

using essai::ContextFixture;
using essai::Declarations;
using essai::draw;
using essai::known_element;

// The table read back: one text per table row, its cells as "label=value" joined by " | ". A
// cell's colSpan must say whether it shares its row.
std::vector<std::string> table_rows(const std::string& html) {
    std::vector<std::string> rows;
    // Each tr becomes one string. For example, a row with cells Date/31/05/2024 and Code/D-12
    // reads "Date=31/05/2024 | Code=D-12".
    for (const auto& tr : essai::tags_named(html, "tr")) {
        const auto cells = essai::tags_named(tr.inner, "td");
        std::string row;
        for (const auto& td : cells) {
            // This is the pairing rule. When a row holds exactly two cells, each has colSpan 1.
            // Any other count, in practice a lone full-width cell, must carry colSpan 2. On
            // failure the row's markup is printed.
            EXPECT_EQ(td.attr("colSpan"), cells.size() == 2 ? "1" : "2") << tr.inner;
            // Each cell holds two divs, label first and value second. If either is missing, at()
            // throws std::out_of_range, which fails the test instead of reading past the end.
            const auto divs = essai::tags_named(td.inner, "div");
            if (!row.empty())
                row += " | ";
            // Both parts are unescaped, so expectations can be written with plain characters such
            // as <, & or quotes.
            row += essai::unescape_html(divs.at(0).inner) + "=" +
                   essai::unescape_html(divs.at(1).inner);
        }
        // A table with no tr gives an empty vector, which is what the "no rows" case expects.
        rows.push_back(std::move(row));
    }
    return rows;
}

// Returns a fixture with the four document fields the cases read: the date, the code and the two
// amounts. The amounts show under "Montant HT" and "Montant TTC" when amount rows are drawn. The
// values are already formatted strings, and every expectation shows them printed unchanged.
ContextFixture piece() {
    ContextFixture fixture;
    auto& d = fixture.data.document;
    d.date = "31/05/2024";
    d.code = "D-12";
    d.amount_ht = "1 000,00 €";
    d.amount_ttc = "1 200,00 €";
    return fixture;
}

using Rows = std::vector<std::string>;

// Each case sets show_amount_rows and an optional rows array, then compares the rows read back.
// Hidden rows are dropped before pairing, and a row without span is full-width. A span-1 row pairs
// only with the next span-1 row, so A(1) B(2) C(1) D(1) E(1) gives A, B, C|D, E. The HT/TTC rows
// are appended only under show_amount_rows, and only when no listed row names an amount variable.
// Such a listed amount row shows even when it is marked hidden.
TEST(RenderDocumentInfo, RowFilterAmountRowsAndPairing) {
    struct Case {
        const char* name;
        bool show_amount_rows;
        const char* rows; // JSON of the "rows" setting, or nullptr for none
        // The rows expected in order; an empty vector means the tbody has no tr.
        Rows expected;
    } cases[] = {
        {"no rows", false, nullptr, {}},
        {"amount rows alone share a row",
         true,
         nullptr,
         {"Montant HT=1 000,00 € | Montant TTC=1 200,00 €"}},
        {"an unpaired span-1 row takes the first amount row",
         true,
         R"([{"label":"Date","variable":"{{document.date}}","visible":true,"span":1}])",
         {"Date=31/05/2024 | Montant HT=1 000,00 €", "Montant TTC=1 200,00 €"}},
        {"a full-width row leaves the amounts paired",
         true,
         R"([{"label":"Date","variable":"{{document.date}}","visible":true}])",
         {"Date=31/05/2024", "Montant HT=1 000,00 € | Montant TTC=1 200,00 €"}},
        {"a hidden amount row shows under showAmountRows and stops the appended ones",
         true,
         R"([{"label":"HT","variable":"{{document.amountHT}}","visible":false,"span":1},
             {"label":"Code","variable":"{{document.code}}","visible":true,"span":1}])",
         {"HT=1 000,00 € | Code=D-12"}},
        {"the same row hides without showAmountRows",
         false,
         R"([{"label":"HT","variable":"{{document.amountHT}}","visible":false,"span":1},
             {"label":"Code","variable":"{{document.code}}","visible":true,"span":1}])",
         {"Code=D-12"}},
        {"a TTC row alone keeps the appended rows away",
         true,
         R"([{"label":"TTC","variable":"{{document.amountTTC}}"}])",
         {"TTC=1 200,00 €"}},
        {"visible absent is hidden",
         false,
         R"([{"label":"Date","variable":"{{document.date}}"},
             {"label":"Code","variable":"{{document.code}}","visible":true}])",
         {"Code=D-12"}},
        {"an empty sender drops its row, an absent date shows a dash",
         false,
         R"([{"label":"Émetteur","variable":"{{document.sender}}","visible":true},
             {"label":"Validité","variable":"{{document.validityDate}}","visible":true}])",
         {"Validité=-"}},
        {"unknown placeholder, no variable, no label",
         false,
         R"([{"label":"Réf.","variable":"document.code","visible":true},
             {"label":"Vide","visible":true},
             {"variable":"{{document.code}}","visible":true}])",
         {"Réf.=-", "Vide=-", "=D-12"}},
        {"greedy pairing by span",
         false,
         R"([{"label":"A","variable":"{{document.code}}","visible":true,"span":1},
             {"label":"B","variable":"{{document.code}}","visible":true,"span":2},
             {"label":"C","variable":"{{document.code}}","visible":true,"span":1},
             {"label":"D","variable":"{{document.code}}","visible":true,"span":1},
             {"label":"E","variable":"{{document.code}}","visible":true,"span":1}])",
         {"A=D-12", "B=D-12", "C=D-12 | D=D-12", "E=D-12"}},
        {"hidden rows do not break a pair",
         false,
         R"([{"label":"A","variable":"{{document.code}}","visible":true,"span":1},
             {"label":"B","variable":"{{document.code}}","span":1},
             {"label":"C","variable":"{{document.date}}","visible":true,"span":1}])",
         {"A=D-12 | C=31/05/2024"}},
    };
    // All cases share one EXPECT, so SCOPED_TRACE below adds the case name to any failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case, so the show_amount_rows value set for one case cannot reach
        // the next.
        ContextFixture fixture = piece();
        fixture.data.show_amount_rows = c.show_amount_rows;
        // The settings are JSON members without surrounding braces. A case without rows sends an
        // empty fragment, leaving the element's default.
        const std::string settings = c.rows ? std::string(R"("rows":)") + c.rows : "";
        const std::string html = draw("documentInfo", settings, fixture);
        EXPECT_EQ(table_rows(html), c.expected);
    }
}

// Rows bound to the original invoice code and date, the sender, and the project address and full
// address are dropped while their value is absent or empty. A validityLabel row stays even when
// empty and reads "Validité=".
TEST(RenderDocumentInfo, ConditionalRowsNeedAValue) {
    ContextFixture fixture = piece();
    fixture.data.document.validity_label = ""; // not conditional: shown empty
    const std::string rows = R"("rows":[
        {"label":"Facture","variable":"{{document.originalInvoiceCode}}","visible":true},
        {"label":"du","variable":"{{document.originalInvoiceDate}}","visible":true},
        {"label":"Émetteur","variable":"{{document.sender}}","visible":true},
        {"label":"Adresse","variable":"{{project.address}}","visible":true},
        {"label":"Chantier","variable":"{{project.fullAddress}}","visible":true},
        {"label":"Validité","variable":"{{document.validityLabel}}","visible":true}])";
    // With no project and none of those fields set, only the validity row remains.
    EXPECT_EQ(table_rows(draw("documentInfo", rows, fixture)), (Rows{"Validité="}));

    auto& d = fixture.data.document;
    d.original_invoice_code = "F-3";
    d.original_invoice_date = "01/02/2024";
    // An empty sender is treated like an absent one, so its row stays dropped in the second pass.
    d.sender = "";
    // Giving a project makes both project rows appear. fullAddress joins address and city with ",
    // ", giving "2 quai <Nord>, Brest" once table_rows unescapes the value.
    fixture.data.project = donnees::ProjectRenderData{};
    fixture.data.project->address = "2 quai <Nord>";
    fixture.data.project->city = "Brest";
    EXPECT_EQ(table_rows(draw("documentInfo", rows, fixture)),
              (Rows{"Facture=F-3", "du=01/02/2024", "Adresse=2 quai <Nord>",
                    "Chantier=2 quai <Nord>, Brest", "Validité="}));
}

// Pins the exact markup. A span-2 row gives one td with colSpan 2 and no width. The amount pair
// gives two td of width 50%, and only the left one has a right border. The last tr's border-bottom
// is none, and fontSize 8.5 becomes 8.5px.
TEST(RenderDocumentInfo, Golden) {
    ContextFixture fixture = piece();
    fixture.data.show_amount_rows = true;
    EXPECT_EQ(
        draw(
            "documentInfo",
            R"("fontSize":8.5,"rows":[{"label":"Date","variable":"{{document.date}}","visible":true,"span":2}])",
            fixture),
        R"(<table data-testid="RenderDocumentInfo" class="w-full" style="font-size:8.5px;font-family:Barlow;border-collapse:collapse;border:0.5px solid #d1d5db"><tbody>)"
        R"(<tr style="border-bottom:0.5px solid #d1d5db"><td colSpan="2" class="p-1 text-center align-top" style="border-right:none"><div style="color:#6b7280">Date</div><div class="font-medium">31/05/2024</div></td></tr>)"
        R"(<tr style="border-bottom:none"><td colSpan="1" class="p-1 text-center align-top" style="width:50%;border-right:0.5px solid #d1d5db"><div style="color:#6b7280">Montant HT</div><div class="font-medium">1 000,00 €</div></td>)"
        R"(<td colSpan="1" class="p-1 text-center align-top" style="width:50%;border-right:none"><div style="color:#6b7280">Montant TTC</div><div class="font-medium">1 200,00 €</div></td></tr>)"
        R"(</tbody></table>)");

    // With no rows setting and no amount rows, the table is still drawn, with an empty tbody.
    fixture.data.show_amount_rows = false;
    EXPECT_EQ(
        draw("documentInfo", "", fixture),
        R"(<table data-testid="RenderDocumentInfo" class="w-full" style="font-size:undefinedpx;font-family:Barlow;border-collapse:collapse;border:0.5px solid #d1d5db"><tbody></tbody></table>)");
}

// The three rows give two tr: A|B paired, then C at full width. Each case checks where the border
// string lands: on the table outline, on the bottom of every tr but the last, and on the right of
// the left-hand cell of a pair.
TEST(RenderDocumentInfo, Borders) {
    ContextFixture fixture = piece();
    const std::string rows = R"("rows":[
        {"label":"A","variable":"{{document.code}}","visible":true,"span":1},
        {"label":"B","variable":"{{document.code}}","visible":true,"span":1},
        {"label":"C","variable":"{{document.code}}","visible":true}])";
    // An empty borderColor keeps the default grey. A dashed style is still drawn as 0.5px solid,
    // with "#" put before the given colour. Only "none" removes the borders.
    struct Case {
        const char* settings;
        const char* border;
    } cases[] = {
        {"", "0.5px solid #d1d5db"},
        {R"("borderColor":"")", "0.5px solid #d1d5db"},
        {R"("borderStyle":"dashed","borderColor":"c2410c")", "0.5px solid #c2410c"},
        {R"("borderStyle":"none","borderColor":"c2410c")", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        std::string settings = rows;
        // A comma is added only when the case has settings; an empty case would otherwise leave a
        // trailing comma in the JSON.
        if (*c.settings)
            (settings += ',') += c.settings;
        const std::string html = draw("documentInfo", settings, fixture);
        EXPECT_EQ(essai::tags_named(html, "table").at(0).css("border"), c.border);
        const auto trs = essai::tags_named(html, "tr");
        ASSERT_EQ(trs.size(), 2u);
        EXPECT_EQ(trs[0].css("border-bottom"), c.border);
        EXPECT_EQ(trs[1].css("border-bottom"), "none"); // the last row never has one
        const auto tds = essai::tags_named(html, "td");
        // td[0] is A, the left cell of the pair, and the only td carrying a border.
        EXPECT_EQ(tds[0].style(), (Declarations{{"width", "50%"}, {"border-right", c.border}}));
        EXPECT_EQ(tds[1].style(), (Declarations{{"width", "50%"}, {"border-right", "none"}}));
        // td[2] is C, full-width, so it gets no width declaration.
        EXPECT_EQ(tds[2].style(), (Declarations{{"border-right", "none"}}));
    }
}

// Both label and value are HTML-escaped. The label's quotes become &quot;, and the value's <, >
// and & become entities, so the value shows as text and no b element is produced.
TEST(RenderDocumentInfo, ValuesAndLabelsAreEscaped) {
    ContextFixture fixture = piece();
    fixture.data.document.code = "<b>D&1</b>";
    const std::string html = draw(
        "documentInfo",
        R"("rows":[{"label":"N° \"x\"","variable":"{{document.code}}","visible":true}])", fixture);
    EXPECT_NE(
        html.find(
            R"(<div style="color:#6b7280">N° &quot;x&quot;</div><div class="font-medium">&lt;b&gt;D&amp;1&lt;/b&gt;</div>)"),
        std::string::npos)
        << html;
}

// document_info_cell turns one row into a (label, value) pair, looking the placeholder up in the
// values that variable_values builds from the render data. An absent label becomes empty. An
// absent variable gives "-", and so does a placeholder with no value in this fixture, such as
// document.manager or client.name.
TEST(RenderDocumentInfo, CellOfARow) {
    const donnees::RenderData data = piece().data;
    const VariableValues variables = variable_values(data);
    using Cell = std::pair<std::string, std::string>;
    // Builds a DocumentInfoRow with only label and variable set; its other fields keep their
    // defaults.
    const auto row = [](std::optional<std::string> label, std::optional<std::string> variable) {
        kinds::DocumentInfoRow r;
        r.label = std::move(label);
        r.variable = std::move(variable);
        return r;
    };
    EXPECT_EQ(document_info_cell(row("Code", "{{document.code}}"), variables),
              (Cell{"Code", "D-12"}));
    EXPECT_EQ(document_info_cell(row(std::nullopt, "{{document.manager}}"), variables),
              (Cell{"", "-"}));
    EXPECT_EQ(document_info_cell(row("x", "{{client.name}}"), variables), (Cell{"x", "-"}));
    EXPECT_EQ(document_info_cell(row("x", std::nullopt), variables), (Cell{"x", "-"}));
}

// The title is the prefix, a space, and one addition: the code when showCode is set, or the code
// or title named by suffix. An empty suffix falls back to showCode, and any other suffix adds
// nothing. An absent code adds neither itself nor the space. A non-empty title with
// title_is_custom replaces all of this, but titleMode "custom" wins and shows customLabel, or
// nothing without it. Placeholders in the prefix are printed as written.
TEST(RenderDocumentTitle, TextSelection) {
    struct Case {
        const char* name;
        const char* settings;
        // Optional, like the document fields they are copied into; nullopt leaves a field unset.
        std::optional<std::string> code, title;
        std::optional<bool> title_is_custom;
        const char* expected;
    } cases[] = {
        {"prefix and code", R"("prefix":"Devis","showCode":true)", "D-12", "Réfection", false,
         "Devis D-12"},
        {"showCode false leaves the prefix", R"("prefix":"Devis","showCode":false)", "D-12",
         "Réfection", false, "Devis"},
        {"suffix title", R"("prefix":"Devis","suffix":"title","showCode":true)", "D-12",
         "Réfection", false, "Devis Réfection"},
        {"suffix wins over showCode", R"("prefix":"Devis","suffix":"code")", "D-12", "Réfection",
         std::nullopt, "Devis D-12"},
        {"empty suffix falls back to showCode", R"("prefix":"Devis","suffix":"","showCode":true)",
         "D-12", std::nullopt, false, "Devis D-12"},
        {"other suffix adds nothing", R"("prefix":"Devis","suffix":"date","showCode":true)", "D-12",
         "Réfection", false, "Devis"},
        {"absent code adds nothing", R"("prefix":"Devis","showCode":true)", std::nullopt,
         std::nullopt, false, "Devis"},
        {"no prefix", R"("showCode":true)", "D-12", std::nullopt, false, " D-12"},
        {"the user's own title", R"("prefix":"Devis","showCode":true)", "D-12", "Salle de bains",
         true, "Salle de bains"},
        {"an empty custom title does not count", R"("prefix":"Devis","showCode":true)", "D-12", "",
         true, "Devis D-12"},
        {"custom mode wins over the user's title", R"("titleMode":"custom","customLabel":"Offre")",
         "D-12", "Salle de bains", true, "Offre"},
        {"custom mode without label", R"("titleMode":"custom","prefix":"Devis")", "D-12",
         std::nullopt, false, ""},
        {"placeholders stay", R"("prefix":"{{document.code}}")", "D-12", std::nullopt, false,
         "{{document.code}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built without piece(), so only code, title and title_is_custom carry data.
        ContextFixture fixture;
        fixture.data.document.code = c.code;
        fixture.data.document.title = c.title;
        fixture.data.document.title_is_custom = c.title_is_custom;
        const std::string html = draw("documentTitle", c.settings, fixture);
        const auto root = essai::find_by_testid(html, "RenderDocumentTitle");
        // ASSERT_TRUE ends the whole test before a missing root could be dereferenced.
        ASSERT_TRUE(root);
        EXPECT_EQ(essai::unescape_html(root->inner), c.expected);
    }
}

// The golden case: fontWeight "bold" becomes 700, colours gain "#", a solid border is 0.5px, and
// the code's < and > are escaped in the text.
TEST(RenderDocumentTitle, Style) {
    ContextFixture fixture;
    fixture.data.document.code = "D<12>";
    EXPECT_EQ(
        draw(
            "documentTitle",
            R"("prefix":"Devis","showCode":true,"fontSize":18,"fontWeight":"bold","color":"1f3a5f","align":"center","borderStyle":"solid","borderColor":"c2410c")",
            fixture),
        R"(<div data-testid="RenderDocumentTitle" class="flex h-full items-center justify-center" style="font-size:18px;font-weight:700;font-style:normal;color:#1f3a5f;text-align:center;font-family:Barlow;border:0.5px solid #c2410c;padding:2px 4px">Devis D&lt;12&gt;</div>)");

    // The first case fixes the order of the default declarations. The second shows that a
    // fontWeight of "600" still gives 400, and that italic and underline add font-style and
    // text-decoration. It also shows that a solid border without a colour uses #d1d5db. The third
    // shows that underline false adds nothing and that a dashed border gives none, unlike
    // documentInfo.
    struct Case {
        const char* settings;
        Declarations style;
    } cases[] = {
        {"",
         {{"font-size", "undefinedpx"},
          {"font-weight", "400"},
          {"font-style", "normal"},
          {"color", "#undefined"},
          {"text-align", "undefined"},
          {"font-family", "Barlow"},
          {"border", "none"},
          {"padding", "2px 4px"}}},
        {R"("fontWeight":"600","fontStyle":"italic","underline":true,"borderStyle":"solid")",
         {{"font-size", "undefinedpx"},
          {"font-weight", "400"},
          {"font-style", "italic"},
          {"text-decoration", "underline"},
          {"color", "#undefined"},
          {"text-align", "undefined"},
          {"font-family", "Barlow"},
          {"border", "0.5px solid #d1d5db"},
          {"padding", "2px 4px"}}},
        {R"("underline":false,"borderStyle":"dashed","borderColor":"000000")",
         {{"font-size", "undefinedpx"},
          {"font-weight", "400"},
          {"font-style", "normal"},
          {"color", "#undefined"},
          {"text-align", "undefined"},
          {"font-family", "Barlow"},
          {"border", "none"},
          {"padding", "2px 4px"}}},
    };
    // The settings text is streamed into each failure message, naming the case.
    for (const Case& c : cases)
        EXPECT_EQ(
            essai::find_by_testid(draw("documentTitle", c.settings, fixture), "RenderDocumentTitle")
                ->style(),
            c.style)
            << c.settings;
}

// The title's one line is a flex item as wide as its text: only the container's justification
// moves it, so each `align` must reach both. Without `align` the markup stays as it always was.
TEST(RenderDocumentTitle, Alignment) {
    // Without align, the container keeps justify-center and text-align is written as "undefined".
    ContextFixture fixture;
    EXPECT_EQ(
        draw("documentTitle", R"("prefix":"Devis","fontSize":14)", fixture),
        R"(<div data-testid="RenderDocumentTitle" class="flex h-full items-center justify-center" style="font-size:14px;font-weight:400;font-style:normal;color:#undefined;text-align:undefined;font-family:Barlow;border:none;padding:2px 4px">Devis</div>)");

    // align "left", "center" and "right" map to justify-start, justify-center and justify-end on
    // the container, and each is also copied to text-align. Any other string, including the
    // differently cased "Right", keeps justify-center but is still written to text-align.
    struct Case {
        const char* settings;
        const char* container;
        const char* text_align;
    } cases[] = {
        {"", "flex h-full items-center justify-center", "undefined"},
        {R"("align":"left")", "flex h-full items-center justify-start", "left"},
        {R"("align":"center")", "flex h-full items-center justify-center", "center"},
        {R"("align":"right")", "flex h-full items-center justify-end", "right"},
        // Values a hand-edited template may hold: the line stays centred, the text is passed on.
        {R"("align":"justify")", "flex h-full items-center justify-center", "justify"},
        {R"("align":"Right")", "flex h-full items-center justify-center", "Right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const auto root = essai::find_by_testid(
            draw("documentTitle",
                 std::string(R"("prefix":"Devis")") + (*c.settings ? "," : "") + c.settings,
                 fixture),
            "RenderDocumentTitle");
        ASSERT_TRUE(root);
        EXPECT_EQ(root->attr("class"), c.container);
        // If no text-align declaration exists, this stays empty. That fails every case, since each
        // expects a non-empty value.
        std::string text_align;
        for (const auto& [name, value] : root->style())
            if (name == "text-align")
                text_align = value;
        EXPECT_EQ(text_align, c.text_align);
    }
}

} // namespace
} // namespace ormelis::render
