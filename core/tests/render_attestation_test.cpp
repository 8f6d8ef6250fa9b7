// The reduced-VAT attestation form with its built-in items, and the level summary.

#include "essai_html.hpp"
#include "essai_render.hpp"
#include "render/attestation_form.hpp"
#include "render/elements.hpp"
#include "render/level_summary.hpp"

#include "json/reader.hpp"
#include <gtest/gtest.h>

namespace ormelis::render {
namespace {

using essai::ContextFixture;
using essai::known_element;

// The attestation blocks are drawn in a box of 100 × 150.
std::string draw_form(std::string_view type, std::string_view settings, ContextFixture& fixture) {
    // The element id "f1" is the key that the tests below use in template_block_items to give this
    // element its own items.
    return essai::draw(type, settings, fixture, "f1", 100, 150);
}

// Builds attestation items from a JSON array literal. value() is taken unchecked on the parse and
// on each item, so every element must decode.
std::vector<kinds::AttestationItem> items(std::string_view json_array) {
    std::vector<kinds::AttestationItem> out;
    const json::Value list = json::parse(json_array).value();
    for (const json::Value& value : list)
        out.push_back(kinds::read_attestation_item(value).value());
    return out;
}

// The built-in list has twelve items, and their variant alternatives follow the pattern in types.
// Each item has id "default-i" and order i, so order matches position.
TEST(RenderAttestation, DefaultItems) {
    const auto& defaults = default_attestation_items();
    ASSERT_EQ(defaults.size(), 12u);
    const std::size_t types[] = {0, 1, 2, 2, 3, 3, 1, 1, 2, 4, 4, 5};
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        // std::get below would throw on a wrong alternative, so this pattern makes alternative 2
        // the field, 3 the checkbox group and 4 the signature line.
        EXPECT_EQ(defaults[i].index(), types[i]) << i;
        std::visit(
            [&](const auto& item) {
                EXPECT_EQ(item.id, "default-" + std::to_string(i));
                EXPECT_EQ(item.order, static_cast<double>(i));
            },
            defaults[i]);
    }
    const auto& stack = std::get<kinds::AttestationCheckboxGroup>(defaults[4]);
    EXPECT_EQ(stack.layout, "stack");
    ASSERT_EQ(stack.options.size(), 3u);
    EXPECT_EQ(stack.options[2].id, "local");
    // This length 80 is drawn as width:80mm on the phone line of the golden below.
    EXPECT_EQ(std::get<kinds::AttestationField>(defaults[8]).line_length, 80);
    // Of the two signature lines only the first shows a date. In the golden they become the Date
    // row and the boxed Signature row.
    EXPECT_TRUE(std::get<kinds::AttestationSignatureLine>(defaults[9]).show_date);
    EXPECT_FALSE(std::get<kinds::AttestationSignatureLine>(defaults[10]).show_date);
}

// Pins the whole form drawn from the default items with only the company name set. The first
// heading becomes the bordered title box. Each field becomes a label with a dotted line, and each
// checkbox group becomes its intro plus one empty square per option. Paragraph markup passes
// through, while option labels and the company name are escaped. That is why one apostrophe
// appears as &#x27; and another does not.
TEST(RenderAttestation, DefaultFormGolden) {
    ContextFixture fixture;
    fixture.data.company.name = "Bâti & Fils";
    // Opening markup shared by every option: an aria-hidden empty square, then the label span.
    const std::string option_open =
        R"(<span class="flex shrink-0 items-center gap-1"><span aria-hidden="true" class="inline-block size-2.5 border border-gray-400"></span><span>)";
    const std::string golden =
        R"(<div data-testid="RenderAttestationTvaForm" class="size-full overflow-hidden" style="font-size:8px">)"
        R"(<div class="mb-3 border-2 p-2 text-center" style="border-color:#1f2937"><div class="font-bold uppercase" style="font-size:12px"><p>ATTESTATION</p></div></div>)"
        R"(<div class="w-full space-y-2">)"
        R"(<div class="leading-snug"><p>À remplir lisiblement pour bénéficier d'une facture de travaux d'entretien ou d'amélioration d'un logement au taux réduit de TVA.</p></div>)"
        R"(<div class="flex items-baseline gap-1"><span class="shrink-0">Je soussigné (nom, prénom) :</span><div class="min-h-3 border-b border-dotted border-gray-400" style="flex:1 1 auto"></div></div>)"
        R"(<div class="flex items-baseline gap-1"><span class="shrink-0">habitant (adresse) :</span><div class="min-h-3 border-b border-dotted border-gray-400" style="flex:1 1 auto"></div></div>)"
        R"(<div class="space-y-1"><div class=""><p>atteste que * :</p></div>)" +
        option_open + "mon domicile</span></span>" + option_open +
        "ma résidence secondaire</span></span>" + option_open +
        "le local à usage d&#x27;habitation situé :</span></span></div>" +
        R"(<div class="flex flex-wrap items-baseline gap-2"><div class="shrink-0"><p>dont je suis * :</p></div>)" +
        option_open + "propriétaire</span></span>" + option_open + "locataire</span></span>" +
        option_open + "usufruitier</span></span></div>" +
        R"(<div class="leading-snug"><p>est achevé depuis plus de deux ans.</p></div>)"
        R"(<div class="leading-snug"><p>Je remets cette attestation à : <span class="font-medium">Bâti &amp; Fils</span></p></div>)"
        R"(<div class="flex items-baseline gap-1"><span class="shrink-0">Tél :</span><div class="min-h-3 border-b border-dotted border-gray-400" style="flex:0 0 auto;width:80mm"></div></div>)"
        R"(<div class="flex items-baseline gap-1"><span class="shrink-0">Date :</span><div class="min-h-3 w-28 border-b border-dotted border-gray-400"></div></div>)"
        R"(<div class="flex items-baseline gap-1"><span class="shrink-0">Signature :</span><div class="h-12 flex-1 border border-gray-400"></div></div>)"
        R"(<div class="italic text-gray-600" style="font-size:7px"><p><em>* cochez la case correspondante</em></p></div>)"
        R"(</div></div>)";
    EXPECT_EQ(draw_form("attestationTvaForm", "", fixture), golden);
    // An entry for another element, or an empty list for this one, keeps the defaults.
    fixture.data.template_block_items = {{"f1", {}}, {"f2", items(R"([{"type":"footnote"}])")}};
    EXPECT_EQ(draw_form("attestationTvaForm", "", fixture), golden);
}

// Items given for f1 replace the defaults entirely, with document.code set so that variable spans
// can be seen filled.
TEST(RenderAttestation, ItemsOfThePiece) {
    ContextFixture fixture;
    fixture.data.document.code = "D-1";
    fixture.data.template_block_items = {{"f1", items(R"([
        {"type":"paragraph","html":"<p>{{document.code}} <span data-variable=\"document.code\">c</span></p>"},
        {"type":"heading","html":"<p>Premier</p>"},
        {"type":"field","label":"Nom <et> prénom","lineLength":12.5},
        {"type":"heading","html":"<p>Second</p>"},
        {"type":"checkboxGroup","intro":"<p>Choix</p>","options":[{"id":"a","label":"A & B"}]},
        {"type":"signatureLine","label":"Signé"}
    ])")}};
    const std::string html = draw_form("attestationTvaForm", "", fixture);
    // The first heading is the title; the second stays a body heading where it stands.
    EXPECT_NE(
        html.find(
            R"(<div class="font-bold uppercase" style="font-size:12px"><p>Premier</p></div>)"),
        std::string::npos);
    // Only the body container is compared. The title heading was lifted out of it, so the body
    // starts with the paragraph.
    const auto body = essai::tags_with(html, "class", "w-full space-y-2").at(0).inner;
    // A lineLength of 12.5 keeps its fraction in the width. A checkbox group without a layout gets
    // the wrapping row rather than the stacked column. A signature line without showDate has only
    // its box.
    EXPECT_EQ(
        body,
        // Rich text gets its spans filled, not its placeholders.
        R"(<div class="leading-snug"><p>{{document.code}} <span class="font-medium">D-1</span></p></div>)"
        R"(<div class="flex items-baseline gap-1"><span class="shrink-0">Nom &lt;et&gt; prénom</span><div class="min-h-3 border-b border-dotted border-gray-400" style="flex:0 0 auto;width:12.5mm"></div></div>)"
        R"(<p class="font-medium leading-tight"><p>Second</p></p>)"
        R"(<div class="flex flex-wrap items-baseline gap-2"><div class="shrink-0"><p>Choix</p></div><span class="flex shrink-0 items-center gap-1"><span aria-hidden="true" class="inline-block size-2.5 border border-gray-400"></span><span>A &amp; B</span></span></div>)"
        R"(<div class="flex items-baseline gap-1"><span class="shrink-0">Signé</span><div class="h-12 flex-1 border border-gray-400"></div></div>)");

    // Without any heading there is no title box.
    fixture.data.template_block_items = {{"f1", items(R"([{"type":"field","lineLength":-3}])")}};
    // A lineLength of -3 is drawn like no length, as the stretching line, and a missing label
    // prints an empty span. With no heading and no footnote only the body remains.
    EXPECT_EQ(
        draw_form("attestationTvaForm", "", fixture),
        R"(<div data-testid="RenderAttestationTvaForm" class="size-full overflow-hidden" style="font-size:8px"><div class="w-full space-y-2">)"
        R"(<div class="flex items-baseline gap-1"><span class="shrink-0"></span><div class="min-h-3 border-b border-dotted border-gray-400" style="flex:1 1 auto"></div></div></div></div>)");
}

// The body size sets the form's font-size, and the footnote gets one point less but never below
// 5px: 6.5 gives 5.5, 3 gives 5 and 10 gives 9. Zero sizes and an empty colour fall back to 8px,
// 12px and #1f2937. The colour is written without # in the settings and gets one in front.
TEST(RenderAttestation, Sizes) {
    struct Case {
        const char* settings;
        const char* form;
        const char* header;
        const char* footnote;
        const char* border;
    } cases[] = {
        {"", "8px", "12px", "7px", "#1f2937"},
        {R"("bodyFontSize":0,"headerFontSize":0,"borderColor":"")", "8px", "12px", "7px",
         "#1f2937"},
        {R"("bodyFontSize":6,"headerFontSize":14,"borderColor":"aa0000")", "6px", "14px", "5px",
         "#aa0000"},
        {R"("bodyFontSize":6.5)", "6.5px", "12px", "5.5px", "#1f2937"},
        {R"("bodyFontSize":3)", "3px", "12px", "5px", "#1f2937"},
        {R"("bodyFontSize":10)", "10px", "12px", "9px", "#1f2937"},
    };
    ContextFixture fixture;
    for (const Case& k : cases) {
        const std::string html = draw_form("attestationTvaForm", k.settings, fixture);
        EXPECT_EQ(essai::find_by_testid(html, "RenderAttestationTvaForm")->css("font-size"), k.form)
            << k.settings;
        EXPECT_EQ(essai::tags_with(html, "class", "font-bold uppercase").at(0).css("font-size"),
                  k.header)
            << k.settings;
        EXPECT_EQ(essai::tags_with(html, "class", "italic text-gray-600").at(0).css("font-size"),
                  k.footnote)
            << k.settings;
        // The border colour sits on the title box, which exists because the default items start
        // with a heading.
        EXPECT_EQ(essai::tags_with(html, "class", "mb-3 border-2 p-2 text-center")
                      .at(0)
                      .css("border-color"),
                  k.border)
            << k.settings;
    }
}

// items_except_index drops the item at the given position. With no index, or with one past the end
// such as 7, every item is kept in order.
TEST(RenderAttestation, ItemsExceptIndex) {
    const auto list = items(R"([{"type":"heading","id":"a"},{"type":"footnote","id":"b"},
                                {"type":"field","id":"c"}])");
    // Joins the ids of the kept items, so the order is checked as well as the membership.
    const auto ids = [](const std::vector<const kinds::AttestationItem*>& kept) {
        std::string out;
        for (const auto* item : kept)
            out += std::visit([](const auto& i) { return i.id; }, *item);
        return out;
    };
    EXPECT_EQ(ids(items_except_index(list, std::nullopt)), "abc");
    EXPECT_EQ(ids(items_except_index(list, 1)), "ac");
    EXPECT_EQ(ids(items_except_index(list, 7)), "abc");
}

// Without a row list, or with an engaged but empty one, the table is replaced by a fixed
// placeholder and the title setting is not shown.
TEST(RenderLevelSummary, PlaceholderWithoutRows) {
    const std::string placeholder =
        R"(<div class="flex size-full items-center justify-center rounded border border-dashed border-amber-300 bg-amber-50 text-[8px] text-amber-700" style="padding:4px">Récapitulatif par titre (aucune section)</div>)";
    ContextFixture fixture;
    EXPECT_EQ(draw_form("levelSummaryTable", R"("title":"Récap")", fixture), placeholder);
    fixture.data.level_summary.emplace();
    EXPECT_EQ(draw_form("levelSummaryTable", "", fixture), placeholder);
}

// Each row is four ready-formatted strings (title, HT, TVA, TTC), put into cells as they are but
// HTML-escaped. The title setting becomes an escaped h2. The default border 0.5px solid #d1d5db
// sits on the table, every header cell and every body cell.
TEST(RenderLevelSummary, Golden) {
    ContextFixture fixture;
    fixture.data.level_summary = {{"1 Gros <œuvre>", "1 000,00 €", "200,00 €", "1 200,00 €"},
                                  {"2 Finitions", "10,00 €", "2,00 €", "12,00 €"}};
    const std::string cell_b = R"( style="border:0.5px solid #d1d5db")";
    EXPECT_EQ(
        draw_form("levelSummaryTable", R"("title":"Récap & titres")", fixture),
        R"(<div data-testid="RenderLevelSummaryTable" class="size-full overflow-hidden">)"
        R"(<h2 class="mb-2 font-bold" style="font-size:9px">Récap &amp; titres</h2>)"
        R"(<table class="w-full" style="border-collapse:collapse;border:0.5px solid #d1d5db"><thead><tr style="background-color:#e5e7eb;color:#374151">)"
        R"(<th class="px-2 py-1 text-left" style="font-size:9px;border:0.5px solid #d1d5db">Titre</th>)"
        R"(<th class="px-2 py-1 text-right" style="font-size:9px;border:0.5px solid #d1d5db">HT</th>)"
        R"(<th class="px-2 py-1 text-right" style="font-size:9px;border:0.5px solid #d1d5db">TVA</th>)"
        R"(<th class="px-2 py-1 text-right" style="font-size:9px;border:0.5px solid #d1d5db">TTC</th>)"
        R"(</tr></thead><tbody style="font-size:9px">)"
        R"(<tr><td class="px-2 py-1 font-medium")" +
            cell_b + R"(>1 Gros &lt;œuvre&gt;</td><td class="px-2 py-1 text-right")" + cell_b +
            R"(>1 000,00 €</td><td class="px-2 py-1 text-right")" + cell_b +
            R"(>200,00 €</td><td class="px-2 py-1 text-right")" + cell_b +
            R"(>1 200,00 €</td></tr>)"
            R"(<tr><td class="px-2 py-1 font-medium")" +
            cell_b + R"(>2 Finitions</td><td class="px-2 py-1 text-right")" + cell_b +
            R"(>10,00 €</td><td class="px-2 py-1 text-right")" + cell_b +
            R"(>2,00 €</td><td class="px-2 py-1 text-right")" + cell_b +
            R"(>12,00 €</td></tr>)"
            R"(</tbody></table></div>)");
}

// Zero sizes and empty colours fall back to 9px and the default grey header. The colours are
// written without # and get one in front. borderStyle "none" removes every border, while "dotted"
// keeps the default solid border. This table does not read fontSize. Without a title setting no h2
// is drawn.
TEST(RenderLevelSummary, Settings) {
    ContextFixture fixture;
    fixture.data.level_summary = {{"1", "a", "b", "c"}};
    struct Case {
        const char* settings;
        const char* header_size;
        const char* body_size;
        const char* background;
        const char* color;
        const char* border;
    } cases[] = {
        {R"("headerFontSize":0,"bodyFontSize":0,"headerBgColor":"","headerTextColor":"")", "9px",
         "9px", "#e5e7eb", "#374151", "0.5px solid #d1d5db"},
        {R"("headerFontSize":11,"bodyFontSize":7.5,"headerBgColor":"1f3a5f","headerTextColor":"ffffff","borderStyle":"none")",
         "11px", "7.5px", "#1f3a5f", "#ffffff", "none"},
        {R"("borderStyle":"dotted","fontSize":20)", "9px", "9px", "#e5e7eb", "#374151",
         "0.5px solid #d1d5db"},
    };
    for (const Case& k : cases) {
        const std::string html = draw_form("levelSummaryTable", k.settings, fixture);
        EXPECT_EQ(essai::tags_named(html, "th").at(0).css("font-size"), k.header_size);
        EXPECT_EQ(essai::tags_named(html, "tbody").at(0).css("font-size"), k.body_size);
        const auto head = essai::tags_named(html, "tr").at(0);
        EXPECT_EQ(head.css("background-color"), k.background) << k.settings;
        EXPECT_EQ(head.css("color"), k.color) << k.settings;
        EXPECT_EQ(essai::tags_named(html, "table").at(0).css("border"), k.border);
        // The one row has four cells, so index 3 is its TTC cell.
        EXPECT_EQ(essai::tags_named(html, "td").at(3).css("border"), k.border);
        EXPECT_EQ(essai::tags_named(html, "h2").size(), 0u);
    }
    // level_summary_cell takes a border value, a class and the text. It writes the border as given
    // and escapes the text.
    EXPECT_EQ(level_summary_cell("none", "c", "<x>"),
              R"(<td class="c" style="border:none">&lt;x&gt;</td>)");
}

} // namespace
} // namespace ormelis::render
