/*
 * Checks the three closing blocks (totals, VAT bands and signatures). It tests that they draw only
 * on the last chunk, the exact markup of the VAT-band table and the signature blocks, and the rule
 * that turns a signature timestamp into a printed date. Through FixturePiece it checks how a real
 * template page draws the totals as a grid or as a list of rows for a fixture piece. The unit
 * tests draw one block through essai::draw with a ContextFixture. The fixture tests render the
 * whole content page with render_page and pick out each block's box by its data-element-type
 * attribute.
 */
#include "build_render_data.hpp"
#include "essai_html.hpp"
#include "essai_render.hpp"
#include "render/elements.hpp"
#include "render/page.hpp"
#include "render/signatures.hpp"

#include <gtest/gtest.h>

namespace ormelis::render {
namespace {

using essai::ContextFixture;
using essai::known_element;

// The closing blocks are drawn in a box of 90 × 30.
std::string draw_block(std::string_view type, std::string_view settings, ContextFixture& fixture) {
    return essai::draw(type, settings, fixture, "e", 90, 30);
}

// An explicit false empties every block, even when a grid is in the settings. Only false hides
// them, since an unset value draws like true.
TEST(RenderClosingBlocks, OnlyOnTheLastChunk) {
    for (std::string_view type : {"totals", "vatBands", "signatures"}) {
        SCOPED_TRACE(type);
        ContextFixture fixture;
        fixture.data.is_last_chunk = false;
        EXPECT_EQ(draw_block(type, "", fixture), "");
        EXPECT_EQ(draw_block(type, R"("grid":{"columns":2,"rows":[{}]})", fixture), "");
        fixture.data.is_last_chunk = true;
        EXPECT_NE(draw_block(type, "", fixture), "");
        fixture.data.is_last_chunk.reset(); // absent counts as the last chunk
        EXPECT_NE(draw_block(type, "", fixture), "");
    }
}

// Header cells take their background and text colour from the settings, with # put in front, and
// the fontSize setting sizes the table. bodyFontSize has no visible effect. borderStyle solid
// gives 0.5px borders, lighter in the body. Rates and amounts are pre-formatted strings, escaped
// as they go in, and the self-liquidation flag adds the legal mention under the table.
TEST(RenderVatBands, Golden) {
    ContextFixture fixture;
    fixture.data.vat_bands = {{"20 %", "1 000,00 €", "200,00 €", {}},
                              {"5,5 %", "<b>", "11,00 €", {}}};
    fixture.data.is_vat_self_liquidation = true;
    EXPECT_EQ(
        draw_block("vatBands",
                   R"("fontSize":8,"headerBgColor":"f3f4f6","headerTextColor":"111827",)"
                   R"("borderStyle":"solid","bodyFontSize":20)",
                   fixture),
        R"(<div data-testid="RenderVatBands" class="w-full" style="font-family:Barlow;font-size:8px">)"
        R"(<table class="w-full" style="border-collapse:collapse"><thead><tr>)"
        R"(<th style="background-color:#f3f4f6;color:#111827;padding:2px 3px;font-weight:600;text-align:right;border:0.5px solid #d1d5db">Taux TVA</th>)"
        R"(<th style="background-color:#f3f4f6;color:#111827;padding:2px 3px;font-weight:600;text-align:right;border:0.5px solid #d1d5db">Base HT</th>)"
        R"(<th style="background-color:#f3f4f6;color:#111827;padding:2px 3px;font-weight:600;text-align:right;border:0.5px solid #d1d5db">Montant TVA</th>)"
        R"(</tr></thead><tbody>)"
        R"(<tr><td class="px-1 py-0.5 text-right" style="border:0.5px solid #e5e7eb">20 %</td><td class="px-1 py-0.5 text-right" style="border:0.5px solid #e5e7eb">1 000,00 €</td><td class="px-1 py-0.5 text-right" style="border:0.5px solid #e5e7eb">200,00 €</td></tr>)"
        R"(<tr><td class="px-1 py-0.5 text-right" style="border:0.5px solid #e5e7eb">5,5 %</td><td class="px-1 py-0.5 text-right" style="border:0.5px solid #e5e7eb">&lt;b&gt;</td><td class="px-1 py-0.5 text-right" style="border:0.5px solid #e5e7eb">11,00 €</td></tr>)"
        R"(</tbody></table>)"
        R"(<p class="mt-1 italic" style="color:#1f2937;font-size:0.85em">TVA : Auto-liquidation ; Régime de la sous-traitance ; CGI, ann. II, art. 242 nonies A</p>)"
        R"(</div>)");
}

// The mention is left out both when the flag is unset and when it is false. A border style other
// than solid gives no borders on header or body cells.
TEST(RenderVatBands, DefaultsAndTheMention) {
    ContextFixture fixture;
    fixture.data.vat_bands = {{"20 %", "b", "a", {}}};
    for (auto mention : {std::optional<bool>(), std::optional<bool>(false)}) {
        fixture.data.is_vat_self_liquidation = mention;
        const std::string html = draw_block("vatBands", R"("borderStyle":"dotted")", fixture);
        EXPECT_EQ(html.find("<p"), std::string::npos);
        EXPECT_EQ(essai::find_by_testid(html, "RenderVatBands")->css("font-size"), "undefinedpx");
        const auto th = essai::tags_named(html, "th").at(0);
        EXPECT_EQ(th.css("background-color"), "#undefined");
        EXPECT_EQ(th.css("color"), "#undefined");
        EXPECT_EQ(th.css("border"), "none");
        EXPECT_EQ(essai::tags_named(html, "td").at(0).css("border"), "none");
    }
    // With no bands only the header row is drawn, and the mention still appears in its fixed
    // colour.
    fixture.data.is_vat_self_liquidation = true;
    fixture.data.vat_bands.clear();
    const std::string html = draw_block("vatBands", "", fixture);
    EXPECT_EQ(essai::count_of(html, "<tr>"), 1u); // the header only
    EXPECT_EQ(essai::tags_named(html, "p").at(0).css("color"), "#1f2937");
}

// A value that starts with a four-digit year, a two-digit month and a two-digit day joined by
// hyphens prints as day/month/year, and anything after those ten characters is ignored. Any other
// value, including an empty one, prints the label with nothing after it. An absent value prints
// the blank form, whose label has no space before the colon.
TEST(RenderSignatures, DateRule) {
    const struct {
        std::optional<std::string> signed_at;
        const char* text;
    } cases[] = {
        {std::nullopt, "Date: ___/___/______"},
        {"2024-03-05T10:00:00Z", "Date : 05/03/2024"},
        {"2024-03-05", "Date : 05/03/2024"},
        {"2024-03-05-extra", "Date : 05/03/2024"},
        {"2024-3-5", "Date : "},
        {"2024-03", "Date : "},
        {"2024-03-", "Date : "},
        {"24-03-05", "Date : "},
        {"2024-0a-05", "Date : "},
        {"T2024-03-05", "Date : "},
        {"", "Date : "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(signature_date_text(c.signed_at), c.text) << c.signed_at.value_or("(absent)");
}

// With no settings the two built-in blocks are drawn, the client one and the company one. Only the
// client block carries the approval subtitle.
TEST(RenderSignatures, BuiltInBlocksWithoutSizes) {
    ContextFixture fixture;
    EXPECT_EQ(
        draw_block("signatures", "", fixture),
        R"(<div data-testid="RenderSignatures" class="flex h-full gap-4" style="font-size:undefinedpx;font-family:Barlow">)"
        R"(<div class="flex flex-1 flex-col items-center"><div class="font-semibold">Le client</div>)"
        R"(<div class="text-gray-500" style="font-size:NaNpx">Bon pour accord</div>)"
        R"(<div class="mt-0.5 text-gray-400" style="font-size:NaNpx">Date: ___/___/______</div>)"
        R"(<div class="mt-1 w-full border-b border-dashed border-gray-300" style="height:NaNpx"></div></div>)"
        R"(<div class="flex flex-1 flex-col items-center"><div class="font-semibold">L&#x27;entreprise</div>)"
        R"(<div class="mt-0.5 text-gray-400" style="font-size:NaNpx">Date: ___/___/______</div>)"
        R"(<div class="mt-1 w-full border-b border-dashed border-gray-300" style="height:NaNpx"></div></div>)"
        R"(</div>)");
    // An empty list of blocks is no list at all.
    EXPECT_EQ(draw_block("signatures", R"("blocks":[])", fixture),
              draw_block("signatures", "", fixture));
}

// Signatures are looked up by block id. A non-empty image replaces the date and the blank line
// with the image, at lineHeight minus four (20 gives 16px), and puts the signer's name under it
// when there is one. The date uses fontSize minus two (8px) and the subtitle fontSize minus one
// (9px).
TEST(RenderSignatures, SignedBlocks) {
    ContextFixture fixture;
    fixture.data.signatures["client"] = {R"(data:image/png;base64,"x")", "M. Roux & fils",
                                         "2024-03-05T10:00:00Z"};
    fixture.data.signatures["company"] = {"", "ignored", std::nullopt};
    fixture.data.signatures["witness"] = {"img.png", "", std::nullopt};
    // The company entry has an empty image, so it draws unsigned and its signer name is not
    // printed. An empty subtitle draws no line, the mention text "x" does not appear, and showDate
    // false drops the date line.
    const std::string html = draw_block(
        "signatures",
        R"("fontSize":10,"lineHeight":20,"blocks":[)"
        R"({"id":"client","title":"Le <client>","subtitle":"","showDate":true,"mention":"x"},)"
        R"({"id":"company","subtitle":"Cachet","showDate":true},)"
        R"({"id":"witness","title":"Témoin","showDate":false},)"
        R"({"title":"Sans id","showDate":true}])",
        fixture);
    EXPECT_EQ(essai::find_by_testid(html, "RenderSignatures")->css("font-size"), "10px");
    // Everything after the outer div's opening tag is compared, so the four blocks are checked in
    // their settings order.
    EXPECT_EQ(
        html.substr(html.find('>') + 1),
        R"(<div class="flex flex-1 flex-col items-center"><div class="font-semibold">Le &lt;client&gt;</div>)"
        R"(<div class="mt-0.5 text-gray-400" style="font-size:8px">Date : 05/03/2024</div>)"
        R"(<div class="mt-1 flex w-full flex-col items-center"><img src="data:image/png;base64,&quot;x&quot;" alt="Signature Le &lt;client&gt;" style="height:16px;max-width:100%;object-fit:contain"/>)"
        R"(<div class="text-gray-600" style="font-size:8px">M. Roux &amp; fils</div></div></div>)"
        // An empty image is no image; no title prints empty; a present entry without date
        // still gives the blank form.
        R"(<div class="flex flex-1 flex-col items-center"><div class="font-semibold"></div>)"
        R"(<div class="text-gray-500" style="font-size:9px">Cachet</div>)"
        R"(<div class="mt-0.5 text-gray-400" style="font-size:8px">Date: ___/___/______</div>)"
        R"(<div class="mt-1 w-full border-b border-dashed border-gray-300" style="height:10px"></div></div>)"
        // An image without a signer's name.
        R"(<div class="flex flex-1 flex-col items-center"><div class="font-semibold">Témoin</div>)"
        R"(<div class="mt-1 flex w-full flex-col items-center"><img src="img.png" alt="Signature Témoin" style="height:16px;max-width:100%;object-fit:contain"/></div></div>)"
        // A block without id has no signature.
        R"(<div class="flex flex-1 flex-col items-center"><div class="font-semibold">Sans id</div>)"
        R"(<div class="mt-0.5 text-gray-400" style="font-size:8px">Date: ___/___/______</div>)"
        R"(<div class="mt-1 w-full border-b border-dashed border-gray-300" style="height:10px"></div></div>)"
        R"(</div>)");
}

// The fixture piece on the content page of the reference template.
class FixturePiece : public ::testing::Test {
protected:
    // Copies the elements of the template's content page, so tests can change settings without
    // touching tpl. If several pages are content pages, the last one is kept.
    void SetUp() override {
        for (kinds::TemplatePage& page : tpl.pages)
            if (page.page_type == "content")
                elements = page.elements;
        ASSERT_FALSE(elements.empty());
    }

    // Returns a reference into the copied elements, so edits reach the next render_page. A missing
    // id records a failure and returns a shared default so the test can go on.
    kinds::KnownElement& element(std::string_view id) {
        for (kinds::TemplateElement& e : elements)
            if (e.is_known() && e.known()->id == id)
                return *e.known();
        ADD_FAILURE() << "no element " << id;
        static kinds::KnownElement none;
        return none;
    }

    // The inner HTML of the box of one element of the page.
    std::string box(const std::string& page, std::string_view type) {
        auto boxes = essai::tags_with(page, "data-element-type", type);
        EXPECT_EQ(boxes.size(), 1u) << type;
        return boxes.empty() ? std::string() : boxes[0].inner;
    }

    // Joins each row's td texts with " | ", unescaped so they compare with the plain strings in
    // RenderData. A row without td cells gives an empty string.
    static std::vector<std::string> row_texts(const std::string& html) {
        std::vector<std::string> out;
        for (const auto& tr : essai::tags_named(html, "tr")) {
            std::string text;
            for (const auto& td : essai::tags_named(tr.inner, "td")) {
                if (!text.empty())
                    text += " | ";
                text += essai::unescape_html(td.inner);
            }
            out.push_back(text);
        }
        return out;
    }

    // Members are built in declaration order, so the template and the render data are both read
    // from their fixture files before SetUp copies the elements.
    kinds::Template tpl = essai::fixture_template("devis_renovation.json");
    donnees::RenderData data =
        donnees::build_render_data(essai::fixture_piece("piece-situation.json"));
    std::vector<kinds::TemplateElement> elements;
};

// The template lays out the totals as a grid of 60/40 columns with the rows HT, TVA and TTC.
// Expected values come from RenderData, so the test follows the fixture's own formatting.
TEST_F(FixturePiece, ClosingBlocksAsAGrid) {
    const std::string page = render_page(elements, tpl.theme_config, data);
    const std::string totals = box(page, "totals");
    const auto& d = data.document;
    EXPECT_EQ(row_texts(totals),
              (std::vector<std::string>{"Total HT | " + *d.amount_ht, "TVA | " + *d.amount_tva,
                                        "Total TTC | " + *d.amount_ttc}));
    EXPECT_EQ(essai::count_of(totals, "<col style=\"width:60%\"/>"), 1u);
    EXPECT_EQ(essai::count_of(totals, "<col style=\"width:40%\"/>"), 1u);
    // Cells run label then value on each row, so index 4 is the TTC value.
    const auto ttc = essai::tags_named(totals, "td").at(4);
    EXPECT_EQ(ttc.css("background-color"), "#1f3a5f");
    EXPECT_EQ(ttc.css("font-weight"), "700");
    EXPECT_EQ(ttc.css("border-top"), "0.75px solid #000");

    const std::string vat = box(page, "vatBands");
    // One header row plus one row per band.
    EXPECT_EQ(essai::count_of(vat, "<tr>"), 1 + data.vat_bands.size());
    EXPECT_EQ(vat.find("Auto-liquidation"), std::string::npos); // false in the piece

    const std::string signatures = box(page, "signatures");
    // Two unsigned blocks, the company one with its subtitle, each with a blank date and a 10px
    // line.
    EXPECT_EQ(essai::count_of(signatures, "class=\"flex flex-1 flex-col items-center\""), 2u);
    EXPECT_NE(signatures.find(">L&#x27;entreprise</div><div class=\"text-gray-500\" "
                              "style=\"font-size:7.5px\">Cachet et signature</div>"),
              std::string::npos);
    EXPECT_NE(signatures.find("style=\"font-size:6.5px\">Date: ___/___/______</div>"),
              std::string::npos);
    EXPECT_EQ(essai::count_of(signatures, "style=\"height:10px\""), 2u);

    // On a page that is not the last, the boxes stay and are empty.
    data.is_last_chunk = false;
    const std::string earlier = render_page(elements, tpl.theme_config, data);
    EXPECT_EQ(box(earlier, "totals"), "");
    EXPECT_EQ(box(earlier, "vatBands"), "");
    EXPECT_EQ(box(earlier, "signatures"), "");
}

TEST_F(FixturePiece, ClosingBlocksAsAList) {
    // element() returns a reference into elements, so these changes are what the next render_page
    // draws.
    auto& settings = std::get<kinds::Totals>(element("totaux-1").kind).settings;
    settings.grid.reset();
    settings.show_advancement_ht = true; // the piece is a PRAV: never drawn
    settings.show_warranty_retention = true;
    const std::string page = render_page(elements, tpl.theme_config, data);
    const std::string totals = box(page, "totals");
    EXPECT_EQ(totals.find("<colgroup>"), std::string::npos);
    const auto& d = data.document;
    ASSERT_EQ(data.vat_bands.size(), 2u);
    ASSERT_TRUE(d.direct_payments_breakdown && d.direct_payments_breakdown->size() == 2);
    const auto& b = *d.direct_payments_breakdown;
    // Without the grid the totals become one row per amount: a VAT row per band, the
    // direct-payments header with its count, one row per payment, then retention and net to pay.
    EXPECT_EQ(row_texts(totals),
              (std::vector<std::string>{
                  "Montant H.T. | " + *d.amount_ht,
                  "T.V.A. (" + data.vat_bands[0].rate + ") | " + data.vat_bands[0].amount,
                  "T.V.A. (" + data.vat_bands[1].rate + ") | " + data.vat_bands[1].amount,
                  "Montant T.T.C. | " + *d.amount_ttc,
                  "Dont 2 paiements directs : | ",
                  b[0].name + " | " + b[0].amount,
                  b[1].name + " | " + b[1].amount,
                  "Retenue de garantie | " + *d.amount_warranty_retention,
                  "Net à payer | " + *d.amount_net_to_pay,
              }));
    // Two cells per row: index 6 is the label of row 3 (TTC) and index 8 the label of row 4 (the
    // breakdown header).
    const auto cells = essai::tags_named(totals, "td");
    EXPECT_EQ(cells.at(6).css("font-weight"), "700"); // the TTC
    EXPECT_EQ(cells.at(8).css("opacity"), "0.7");     // the breakdown header
    EXPECT_EQ(cells.at(0).css("border"), "0.5px solid #d1d5db");
    // The VAT bands and the signatures do not depend on the totals' form.
    EXPECT_TRUE(essai::find_by_testid(box(page, "vatBands"), "RenderVatBands"));
    EXPECT_TRUE(essai::find_by_testid(box(page, "signatures"), "RenderSignatures"));
}

} // namespace
} // namespace ormelis::render
