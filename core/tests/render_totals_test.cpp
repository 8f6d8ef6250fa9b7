/*
 * Tests the totals kind: its default labels, the lines that totals_lines builds from the settings
 * and the document's amounts, the rules for skipping a line in push_total_line, the HTML of the
 * list, and the grid form with its column widths, row ranges and a capped column count.
 * settings_of and draw_totals wrap a fragment of JSON settings in one totals element whose id is
 * "tot". That id matters because the row-range tests key element_content_ranges by it. Each list
 * case starts from invoice() and changes it with its own prepare step; lines are compared as
 * TotalsLine values of label, value, bold and detail.
 */
#include "essai_html.hpp"
#include "essai_render.hpp"
#include "render/content_range.hpp"
#include "render/elements.hpp"
#include "render/totals.hpp"

#include <gtest/gtest.h>
#include <limits>

namespace ormelis::render {
namespace {

using essai::ContextFixture;
using essai::Declarations;
using essai::known_element;
using Lines = std::vector<TotalsLine>;

// U+2212, the minus of the labels.
#define MINUS "\u2212"

kinds::TotalsSettings settings_of(std::string_view json_settings) {
    // The fragment is spliced in after a comma, so it must be bare members without braces; an
    // empty fragment adds nothing.
    std::string text = R"({"id":"tot","x":0,"y":0,"w":80,"h":30,"type":"totals")";
    if (!json_settings.empty())
        text += std::string(",") + std::string(json_settings);
    text += '}';
    return std::get<kinds::Totals>(known_element(text).kind).settings;
}

// Builds the same element text as settings_of, but renders it with the fixture's context instead
// of returning its settings.
std::string draw_totals(std::string_view json_settings, ContextFixture& fixture) {
    std::string text = R"({"id":"tot","x":0,"y":0,"w":80,"h":30,"type":"totals")";
    if (!json_settings.empty())
        text += std::string(",") + std::string(json_settings);
    text += '}';
    return render_element(known_element(text), fixture.context());
}

// By default a line is neither bold nor a detail line.
TotalsLine line(std::string label, std::string value, bool bold = false, bool detail = false) {
    return TotalsLine{std::move(label), std::move(value), bold, detail};
}

// An invoice with its three amounts and a net to pay.
donnees::RenderData invoice() {
    donnees::RenderData data;
    auto& d = data.document;
    d.amount_ht = "1 000,00 €";
    d.amount_tva = "200,00 €";
    d.amount_ttc = "1 200,00 €";
    d.amount_net_to_pay = "1 100,00 €";
    return data;
}

TEST(RenderTotals, DefaultLabels) {
    // Keys with no default, such as advanceHT, and the empty key give an empty label.
    EXPECT_EQ(totals_default_label("cumulativeAdvancementHT"), "Av. cumulé H.T.");
    EXPECT_EQ(totals_default_label("previousAdvancementHT"), MINUS " Av. antérieur H.T.");
    EXPECT_EQ(totals_default_label("revisionTTC"), "+/" MINUS " Révision T.T.C.");
    EXPECT_EQ(totals_default_label("directPayments"), MINUS " Paiements directs");
    EXPECT_EQ(totals_default_label("soldeAPayer"), "Solde à payer");
    EXPECT_EQ(totals_default_label("advanceHT"), "");
    EXPECT_EQ(totals_default_label(""), "");
}

TEST(RenderTotals, ListLabelRules) {
    // prepare is a plain function pointer, so each case's lambda captures nothing and only edits
    // the data it is given.
    struct Case {
        const char* name;
        const char* settings;
        void (*prepare)(donnees::RenderData&);
        Lines lines;
    };
    const Case cases[] = {
        {"defaults on an invoice",
         "",
         [](donnees::RenderData&) {},
         {line("Montant H.T.", "1 000,00 €"), line("T.V.A.", "200,00 €"),
          line("Montant T.T.C.", "1 200,00 €", true), line("Net à payer", "1 100,00 €", true)}},
        {"the VAT percent label follows the VAT label",
         R"("showNetToPay":false)",
         [](donnees::RenderData& d) { d.document.vat_percent_label = "20 %"; },
         {line("Montant H.T.", "1 000,00 €"), line("T.V.A. (20 %)", "200,00 €"),
          line("Montant T.T.C.", "1 200,00 €", true)}},
        {"absent amounts of the three main lines print empty; an empty net drops its line",
         R"("showTTC":false)",
         [](donnees::RenderData& d) {
             // An unset HT or VAT amount still prints its line with an empty value, whereas an
             // empty net to pay drops its line.
             d.document.amount_ht.reset();
             d.document.amount_tva.reset();
             d.document.amount_net_to_pay = "";
         },
         {line("Montant H.T.", ""), line("T.V.A.", "")}},
        {"one band: the document's VAT amount",
         R"("showHT":false,"showTTC":false,"showNetToPay":false)",
         [](donnees::RenderData& d) {
             d.document.vat_percent_label = "20 %";
             // With a single band, the line carries the document's percent label and its VAT
             // amount.
             d.vat_bands = {{"20 %", "1 000,00 €", "200,00 €", {}}};
         },
         {line("T.V.A. (20 %)", "200,00 €")}},
        {"three bands: one line per band, without the percent label",
         R"("showHT":false,"showTTC":false,"showNetToPay":false)",
         [](donnees::RenderData& d) {
             d.document.vat_percent_label = "mixte";
             // With three bands, each band gives its own line labelled by its own rate; the
             // document's label "mixte" is not used.
             d.vat_bands = {{"5,5 %", "b", "11,00 €", {}},
                            {"10 %", "b", "12,00 €", {}},
                            {"20 %", "b", "13,00 €", {}}};
         },
         {line("T.V.A. (5,5 %)", "11,00 €"), line("T.V.A. (10 %)", "12,00 €"),
          line("T.V.A. (20 %)", "13,00 €")}},
        {"advancement and revision, with the tag on the revision labels only",
         R"("showCumulativeAdvancementHT":true,"showPreviousAdvancementHT":true,)"
         R"("showAdvancementHT":true,"showAdvancementTVA":true,"showAdvancementTTC":true,)"
         R"("showRevisionHT":true,"showRevisionTVA":true,"showRevisionTTC":true,)"
         R"("showHT":false,"showTVA":false,"showTTC":false,"showNetToPay":false)",
         [](donnees::RenderData& d) {
             auto& doc = d.document;
             // The revision tag is added to the revision labels only. The previous-advancement
             // line is a detail line, and the revision VAT line is missing because its amount is
             // unset.
             doc.revision_tag = "provisoire";
             doc.amount_cumulative_advancement_ht = "1";
             doc.amount_previous_advancement_ht = "2";
             doc.amount_advancement_ht = "3";
             doc.amount_advancement_tva = ""; // empty: no line
             doc.amount_advancement_ttc = "5";
             doc.amount_revision_ht = "6";
             doc.amount_revision_ttc = "8";
         },
         {line("Av. cumulé H.T.", "1"), line(MINUS " Av. antérieur H.T.", "2", false, true),
          line("Avancement H.T.", "3"), line("Avancement T.T.C.", "5"),
          line("+/" MINUS " Révision H.T. provisoire", "6"),
          line("+/" MINUS " Révision T.T.C. provisoire", "8")}},
        {"advancement and revision are shown by no default",
         R"("showHT":false,"showTVA":false,"showTTC":false,"showNetToPay":false)",
         [](donnees::RenderData& d) {
             // Amounts alone do not show the advancement or revision lines; they need their show
             // flags.
             d.document.amount_advancement_ht = "3";
             d.document.amount_revision_ht = "6";
         },
         {}},
        {"PRAV drops the advancement and revision lines",
         R"("showAdvancementHT":true,"showRevisionHT":true,"showTVA":false,"showTTC":false,)"
         R"("showNetToPay":false)",
         [](donnees::RenderData& d) {
             // Under PRAV, the advancement and revision lines go even with their flags on, and
             // only HT remains.
             d.budget_category_id = "PRAV";
             d.document.amount_advancement_ht = "3";
             d.document.amount_revision_ht = "6";
         },
         {line("Montant H.T.", "1 000,00 €")}},
        {"so do PRAA and PRIM",
         R"("showAdvancementHT":true,"showHT":false,"showTVA":false,"showTTC":false,)"
         R"("showNetToPay":false)",
         [](donnees::RenderData& d) {
             // Under PRIM, the advancement line goes as well; HT is off, so the list is empty.
             d.budget_category_id = "PRIM";
             d.document.amount_advancement_ht = "3";
         },
         {}},
        {"other categories keep them",
         R"("showAdvancementHT":true,"showHT":false,"showTVA":false,"showTTC":false,)"
         R"("showNetToPay":false)",
         [](donnees::RenderData& d) {
             // A category outside PRAV, PRAA and PRIM keeps the advancement line.
             d.budget_category_id = "PRDP";
             d.document.amount_advancement_ht = "3";
         },
         {line("Avancement H.T.", "3")}},
        {"a breakdown of one entry, then its total",
         R"("showHT":false,"showTVA":false,"showTTC":false,"showNetToPay":false)",
         [](donnees::RenderData& d) {
             // One entry gives a singular heading detail line with an empty value, the entry as a
             // detail line, and then a total labelled Totalisant.
             d.document.direct_payments_breakdown =
                 std::vector<donnees::BreakdownRenderData>{{"Électricité Kerbrat", "500,00 €"}};
             d.document.amount_direct_payments = "500,00 €";
         },
         {line("Dont 1 paiement direct :", "", false, true),
          line("Électricité Kerbrat", "500,00 €", false, true), line("Totalisant", "500,00 €")}},
        {"a breakdown of two entries",
         R"("showHT":false,"showTVA":false,"showTTC":false,"showNetToPay":false,)"
         R"("showDirectPayments":false)",
         [](donnees::RenderData& d) {
             // Two entries give the plural heading; showDirectPayments false drops the total line.
             d.document.direct_payments_breakdown =
                 std::vector<donnees::BreakdownRenderData>{{"A", "1"}, {"B", "2"}};
             d.document.amount_direct_payments = "3";
         },
         {line("Dont 2 paiements directs :", "", false, true), line("A", "1", false, true),
          line("B", "2", false, true)}},
        {"no breakdown: the direct payments keep their label",
         R"("showHT":false,"showTVA":false,"showTTC":false,"showNetToPay":false)",
         [](donnees::RenderData& d) {
             // An empty breakdown gives no heading, and the total keeps its default label.
             // Deductions, shown without a flag, come before direct payments.
             d.document.direct_payments_breakdown = std::vector<donnees::BreakdownRenderData>{};
             d.document.amount_direct_payments = "3";
             d.document.amount_deductions = "4";
         },
         {line(MINUS " Déductions", "4"), line(MINUS " Paiements directs", "3")}},
        // With a mapping present every row shows unless it says otherwise.
        {"a renamed breakdown keeps its name; the total under it reads Totalisant",
         R"("variableMappings":{"directPaymentsBreakdown":{"label":"Paiements directs"},)"
         R"("ht":{"visible":false},"tva":{"visible":false},"ttc":{"visible":false},)"
         R"("creditNotes":{"visible":false},"warrantyRetention":{"visible":false},)"
         R"("netToPay":{"visible":false}})",
         [](donnees::RenderData& d) {
             // The mapping's label replaces the breakdown heading, while the total under it still
             // reads Totalisant.
             d.document.direct_payments_breakdown =
                 std::vector<donnees::BreakdownRenderData>{{"A", "1"}};
             d.document.amount_direct_payments = "1";
         },
         {line("Paiements directs", "", false, true), line("A", "1", false, true),
          line("Totalisant", "1")}},
        {"a renamed total keeps its own name under the breakdown",
         R"("variableMappings":{"directPayments":{"label":"Total payé"},)"
         R"("ht":{"visible":false},"tva":{"visible":false},"ttc":{"visible":false},)"
         R"("creditNotes":{"visible":false},"warrantyRetention":{"visible":false},)"
         R"("netToPay":{"visible":false}})",
         [](donnees::RenderData& d) {
             // A label mapped on the total itself is kept, and the heading keeps its default
             // wording.
             d.document.direct_payments_breakdown =
                 std::vector<donnees::BreakdownRenderData>{{"A", "1"}};
             d.document.amount_direct_payments = "1";
         },
         {line("Dont 1 paiement direct :", "", false, true), line("A", "1", false, true),
          line("Total payé", "1")}},
        {"credit notes and retention print a plain zero when absent",
         R"("showCreditNotes":true,"showWarrantyRetention":true,"showHT":false,)"
         R"("showTVA":false,"showTTC":false,"showNetToPay":false)",
         [](donnees::RenderData& d) { d.document.amount_warranty_retention = "5,00 €"; },
         {line("Avoir T.T.C.", "0,00 €"), line("Retenue de garantie", "5,00 €")}},
        {"a mapping hides and renames; the balance is bold",
         R"("variableMappings":{"tva":{"visible":false},"ht":{"label":"Total HT"}},)"
         R"("showTTC":false,"showCreditNotes":false)",
         [](donnees::RenderData& d) {
             // Once a mapping is present, rows it does not name show whatever the show flags say:
             // TTC and credit notes appear although both flags are false. The retention prints
             // 0,00 € and the balance is bold.
             d.document.amount_solde_a_payer = "50,00 €";
             d.document.amount_credit_notes = "7,00 €";
         },
         {line("Total HT", "1 000,00 €"), line("Montant T.T.C.", "1 200,00 €", true),
          line("Avoir T.T.C.", "7,00 €"), line("Retenue de garantie", "0,00 €"),
          line("Net à payer", "1 100,00 €", true), line("Solde à payer", "50,00 €", true)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh invoice, so no prepare step leaks into the next case.
        donnees::RenderData data = invoice();
        c.prepare(data);
        EXPECT_EQ(totals_lines(settings_of(c.settings), data), c.lines);
    }
}

TEST(RenderTotals, PushTotalLine) {
    // The expected result shows that a line is pushed only when the row exists and is visible and
    // the value is present and not empty; Bold and Detail go to the line as given.
    const VariableRow shown{"k", "Label", true}, hidden{"k", "Label", false};
    Lines lines;
    push_total_line(lines, &shown, "1", Bold::Yes, Detail::No);
    push_total_line(lines, &shown, "", Bold::No, Detail::No);
    push_total_line(lines, &shown, std::nullopt, Bold::No, Detail::No);
    push_total_line(lines, &hidden, "2", Bold::No, Detail::No);
    push_total_line(lines, nullptr, "3", Bold::No, Detail::No);
    push_total_line(lines, &shown, "4", Bold::No, Detail::Yes);
    EXPECT_EQ(lines, (Lines{line("Label", "1", true), line("Label", "4", false, true)}));
}

TEST(RenderTotals, ListGolden) {
    ContextFixture fixture;
    fixture.data = invoice();
    // The HT amount holds a < to check that values are escaped in their cell.
    fixture.data.document.amount_ht = "1<2";
    // With a solid border, cells take #d1d5db; a label cell weighs 500 and a value cell 400, and
    // both cells of a bold line weigh 700. The retention line appears with 0,00 € because its flag
    // is on.
    EXPECT_EQ(
        draw_totals(R"("showTVA":false,"showNetToPay":false,"showWarrantyRetention":true,)"
                    R"("fontSize":9,"textColor":"111111","bgColor":"f3f4f6","borderStyle":"solid")",
                    fixture),
        R"(<table data-testid="RenderTotals" class="w-full" style="font-size:9px;color:#111111;font-family:Barlow;border-collapse:collapse"><tbody>)"
        R"(<tr><td class="px-1.5 py-0.5 font-medium" style="background-color:#f3f4f6;border:0.5px solid #d1d5db;font-weight:500;opacity:1">Montant H.T.</td><td class="px-1.5 py-0.5 text-right" style="border:0.5px solid #d1d5db;font-weight:400;opacity:1">1&lt;2</td></tr>)"
        R"(<tr><td class="px-1.5 py-0.5 font-medium" style="background-color:#f3f4f6;border:0.5px solid #d1d5db;font-weight:700;opacity:1">Montant T.T.C.</td><td class="px-1.5 py-0.5 text-right" style="border:0.5px solid #d1d5db;font-weight:700;opacity:1">1 200,00 €</td></tr>)"
        R"(<tr><td class="px-1.5 py-0.5 font-medium" style="background-color:#f3f4f6;border:0.5px solid #d1d5db;font-weight:500;opacity:1">Retenue de garantie</td><td class="px-1.5 py-0.5 text-right" style="border:0.5px solid #d1d5db;font-weight:400;opacity:1">0,00 €</td></tr>)"
        R"(</tbody></table>)");

    // No size, colour or background: "undefined"; any border style but "solid" draws none; a
    // detail line is faded.
    fixture.data.document.direct_payments_breakdown =
        std::vector<donnees::BreakdownRenderData>{{"A", "1"}};
    const std::string html = draw_totals(
        R"("showHT":false,"showTVA":false,"showTTC":false,"showNetToPay":false,"borderStyle":"dashed")",
        fixture);
    EXPECT_EQ(essai::find_by_testid(html, "RenderTotals")->style(),
              (Declarations{{"font-size", "undefinedpx"},
                            {"color", "#undefined"},
                            {"font-family", "Barlow"},
                            {"border-collapse", "collapse"}}));
    const auto cells = essai::tags_named(html, "td");
    // Four cells: the heading and the entry of the breakdown; no total line is drawn because
    // invoice() sets no direct-payments amount.
    ASSERT_EQ(cells.size(), 4u);
    // Both rows are detail lines, so their cells have opacity 0.7; only the label cell carries a
    // background, here #undefined.
    EXPECT_EQ(cells[0].style(), (Declarations{{"background-color", "#undefined"},
                                              {"border", "none"},
                                              {"font-weight", "500"},
                                              {"opacity", "0.7"}}));
    EXPECT_EQ(cells[1].style(),
              (Declarations{{"border", "none"}, {"font-weight", "400"}, {"opacity", "0.7"}}));
}

// A grid of `rows` rows whose first cell is "r{i}".
std::string grid_settings(int columns, int rows, std::string_view more = "") {
    // `more` is added inside the grid object after the rows, so it can hold grid keys such as
    // colWidths.
    std::string out = R"("grid":{"columns":)" + std::to_string(columns) + R"(,"rows":[)";
    for (int i = 0; i < rows; ++i) {
        if (i > 0)
            out += ',';
        out += R"({"cells":["r)" + std::to_string(i) + R"("]})";
    }
    out += ']';
    if (!more.empty())
        out += std::string(",") + std::string(more);
    out += '}';
    return out;
}

std::vector<std::string> col_widths(const std::string& html) {
    std::vector<std::string> out;
    for (const auto& col : essai::tags_named(html, "col"))
        out.push_back(col.css("width").value_or("?"));
    return out;
}

// The first cell of each drawn row.
std::vector<std::string> first_cells(const std::string& html) {
    std::vector<std::string> out;
    // Takes the first td of each tr found anywhere in the HTML.
    for (const auto& tr : essai::tags_named(html, "tr"))
        out.push_back(essai::tags_named(tr.inner, "td").at(0).inner);
    return out;
}

TEST(RenderTotals, GridColumnWidths) {
    ContextFixture fixture;
    using W = std::vector<std::string>;
    // Widths are proportional when colWidths has one entry per column: 2,1,1 sums to 4, giving
    // 50%, 25% and 25%. A list of the wrong length, or no list, gives equal widths of 100/3. All
    // zeros give 0% each rather than a division by zero.
    EXPECT_EQ(col_widths(draw_totals(grid_settings(3, 1, R"("colWidths":[2,1,1])"), fixture)),
              (W{"50%", "25%", "25%"}));
    EXPECT_EQ(col_widths(draw_totals(grid_settings(3, 1, R"("colWidths":[2,1])"), fixture)),
              (W{"33.33333333333333%", "33.33333333333333%", "33.33333333333333%"}));
    EXPECT_EQ(col_widths(draw_totals(grid_settings(3, 1), fixture)),
              (W{"33.33333333333333%", "33.33333333333333%", "33.33333333333333%"}));
    EXPECT_EQ(col_widths(draw_totals(grid_settings(3, 1, R"("colWidths":[0,0,0])"), fixture)),
              (W{"0%", "0%", "0%"}));
    // A fractional count is truncated.
    EXPECT_EQ(col_widths(draw_totals(R"("grid":{"columns":2.9,"rows":[{}]})", fixture)),
              (W{"50%", "50%"}));
}

TEST(RenderTotals, GridRowRanges) {
    // The range tests read the element's range under "tot", the id that draw_totals gives the
    // element.
    ContextFixture fixture;
    using R = std::vector<std::string>;
    const std::string ten = grid_settings(2, 10);
    EXPECT_EQ(first_cells(draw_totals(ten, fixture)),
              (R{"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"}));

    // With no element range, the totals range applies: 0 to 3 draws r0, r1 and r2.
    fixture.data.totals_row_range = donnees::RowRange{0, 3};
    EXPECT_EQ(first_cells(draw_totals(ten, fixture)), (R{"r0", "r1", "r2"}));

    // The element's own range wins over the totals range.
    fixture.data.element_content_ranges =
        std::map<std::string, donnees::RowRange>{{"tot", {4, 8}}, {"other", {0, 1}}};
    // The range 4 to 8 draws r4 to r7: start included, end excluded.
    EXPECT_EQ(first_cells(draw_totals(ten, fixture)), (R{"r4", "r5", "r6", "r7"}));
    // Equal bounds and reversed bounds draw nothing, an end past 10 is clipped, a start past the
    // rows draws nothing, and 0 to 10 draws all ten.
    const struct {
        donnees::RowRange range;
        R rows;
    } cases[] = {
        {{8, 8}, {}},
        {{8, 4}, {}},
        {{8, 20}, {"r8", "r9"}},
        {{12, 20}, {}},
        {{0, 10}, {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"}},
    };
    for (const auto& c : cases) {
        (*fixture.data.element_content_ranges)["tot"] = c.range;
        EXPECT_EQ(first_cells(draw_totals(ten, fixture)), c.rows)
            << c.range.start << ".." << c.range.end;
    }
    // Another element's range does not apply; the totals range does.
    fixture.data.element_content_ranges->erase("tot");
    // Once "tot" is erased, the range of "other" is not used and the totals range applies again.
    EXPECT_EQ(first_cells(draw_totals(ten, fixture)), (R{"r0", "r1", "r2"}));
    // element_content_range finds an entry by id, gives nothing for an id the map lacks, and gives
    // nothing once the map itself is absent.
    EXPECT_EQ(element_content_range(fixture.data, "other")->end, 1u);
    EXPECT_FALSE(element_content_range(fixture.data, "tot"));
    fixture.data.element_content_ranges.reset();
    EXPECT_FALSE(element_content_range(fixture.data, "other"));
}

TEST(RenderTotals, GridGolden) {
    ContextFixture fixture;
    fixture.data.document.code = "F<1>";
    fixture.data.document.amount_ttc = "1 200,00 €";
    // The grid's placeholders are filled with escaped values, and {{totaux.ttc}} reads the
    // document's TTC amount. The first column is left-aligned and the others right-aligned. The
    // element's bgColor colours only a row's first cell, while a row's own bgColor colours all its
    // cells. borderTop and borderBottom add a 0.75px black border, a bold row weighs 700, row a's
    // missing third cell is drawn empty, and the unknown key "extra" changes nothing.
    EXPECT_EQ(
        draw_totals(
            R"("fontSize":8,"textColor":"222222","borderStyle":"solid","bgColor":"eeeeee",)"
            R"("grid":{"columns":3,"colWidths":[2,1,1],"rows":[)"
            R"({"id":"a","cells":["Facture {{document.code}}","x"]},)"
            R"({"id":"b","cells":["Total TTC","","{{totaux.ttc}}"],"bold":true,"bgColor":"1f3a5f",)"
            R"("borderTop":true,"borderBottom":true,"extra":1}]})",
            fixture),
        R"(<table data-testid="RenderTotals" class="w-full" style="font-size:8px;color:#222222;font-family:Barlow;border-collapse:collapse">)"
        R"(<colgroup><col style="width:50%"/><col style="width:25%"/><col style="width:25%"/></colgroup><tbody>)"
        R"(<tr>)"
        R"(<td class="px-1.5 py-0.5" style="background-color:#eeeeee;border:0.5px solid #d1d5db;font-weight:400;text-align:left">Facture F&lt;1&gt;</td>)"
        R"(<td class="px-1.5 py-0.5" style="border:0.5px solid #d1d5db;font-weight:400;text-align:right">x</td>)"
        R"(<td class="px-1.5 py-0.5" style="border:0.5px solid #d1d5db;font-weight:400;text-align:right"></td>)"
        R"(</tr><tr>)"
        R"(<td class="px-1.5 py-0.5" style="background-color:#1f3a5f;border:0.5px solid #d1d5db;font-weight:700;text-align:left;border-top:0.75px solid #000;border-bottom:0.75px solid #000">Total TTC</td>)"
        R"(<td class="px-1.5 py-0.5" style="background-color:#1f3a5f;border:0.5px solid #d1d5db;font-weight:700;text-align:right;border-top:0.75px solid #000;border-bottom:0.75px solid #000"></td>)"
        R"(<td class="px-1.5 py-0.5" style="background-color:#1f3a5f;border:0.5px solid #d1d5db;font-weight:700;text-align:right;border-top:0.75px solid #000;border-bottom:0.75px solid #000">1 200,00 €</td>)"
        R"(</tr></tbody></table>)");

    // Without any background the first cell says so; the others have none.
    const std::string plain = draw_totals(R"("grid":{"columns":2,"rows":[{}]})", fixture);
    // A row with no cells still draws one td per column.
    const auto cells = essai::tags_named(plain, "td");
    ASSERT_EQ(cells.size(), 2u);
    // Without any background, the first cell's background reads #undefined and the second has no
    // background declaration.
    EXPECT_EQ(cells[0].css("background-color"), "#undefined");
    EXPECT_EQ(cells[0].css("border"), "none");
    EXPECT_FALSE(cells[1].css("background-color"));
}

TEST(RenderTotals, WhichFormIsDrawn) {
    ContextFixture fixture;
    fixture.data = invoice();
    // A colgroup appears only in the grid form, so its presence tells the grid from the list.
    const auto is_grid = [&](std::string_view settings) {
        const std::string html = draw_totals(settings, fixture);
        EXPECT_TRUE(essai::find_by_testid(html, "RenderTotals")) << settings;
        return html.find("<colgroup>") != std::string::npos;
    };
    EXPECT_TRUE(is_grid(R"("grid":{"columns":1,"rows":[{}]})"));
    EXPECT_TRUE(is_grid(R"("grid":{"columns":0.5,"rows":[{}]})")); // a grid of no column
    // The list is drawn when the column count is zero, negative or missing, or when rows are empty
    // or missing.
    EXPECT_FALSE(is_grid(R"("grid":{"columns":0,"rows":[{}]})"));
    EXPECT_FALSE(is_grid(R"("grid":{"columns":-2,"rows":[{}]})"));
    EXPECT_FALSE(is_grid(R"("grid":{"rows":[{}]})"));
    EXPECT_FALSE(is_grid(R"("grid":{"columns":2,"rows":[]})"));
    EXPECT_FALSE(is_grid(R"("grid":{"columns":2})"));
    EXPECT_FALSE(is_grid(R"("grid":{})"));
}

// Regression: the column count comes from the template; a huge or non-finite one must neither
// allocate without limit nor cast out of range.
TEST(RenderTotals, GridColumnCountIsBounded) {
    // One row with one cell and a huge column count; the drawn table is expected to be capped at
    // max_totals_grid_columns cols and cells.
    ContextFixture fixture;
    kinds::KnownElement element = known_element(
        R"({"id":"tot","x":0,"y":0,"w":80,"h":30,"type":"totals","grid":{"columns":1e300,"rows":[{"cells":["a"]}]}})");
    std::string html = render_element(element, fixture.context());
    EXPECT_EQ(essai::count_of(html, "<col "), max_totals_grid_columns);
    EXPECT_EQ(essai::count_of(html, "<td "), max_totals_grid_columns);

    auto& grid = *std::get<kinds::Totals>(element.kind).settings.grid;
    // An infinite count is capped the same way.
    grid.columns = std::numeric_limits<double>::infinity();
    html = render_element(element, fixture.context());
    EXPECT_EQ(essai::count_of(html, "<td "), max_totals_grid_columns);

    // Not a number is not greater than 0: the list is drawn instead.
    grid.columns = std::numeric_limits<double>::quiet_NaN();
    html = render_element(element, fixture.context());
    EXPECT_EQ(html.find("<colgroup>"), std::string::npos);

    // 64 columns with equal weights of 2 give 100/64, 1.5625%, each.
    grid.columns = 64;
    grid.col_widths = std::vector<double>(64, 2);
    html = render_element(element, fixture.context());
    EXPECT_EQ(essai::count_of(html, "<col style=\"width:1.5625%\"/>"), 64u);
}

} // namespace
} // namespace ormelis::render
