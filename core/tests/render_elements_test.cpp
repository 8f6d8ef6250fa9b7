/*
 * Tests how each element kind is dispatched, along with the variable-row helpers and the identity
 * blocks for company, client, logo and site. The dispatch test walks kinds::kind_tags. Each kind
 * must reach its own drawing, found by the root test id, or the unknown-element placeholder.
 * merge_variable_mappings, find_variable_row, labelled_value and party_info_lines are called
 * directly on hand-built rows and values. The identity blocks are drawn through draw and read back
 * as lines with block_lines, or compared as whole markup.
 */
#include "essai_html.hpp"
#include "essai_render.hpp"
#include "render/elements.hpp"
#include "render/identity_blocks.hpp"
#include "render/unknown_element.hpp"
#include "render/variable_rows.hpp"

#include <gtest/gtest.h>

namespace ormelis::render {
namespace {

using essai::ContextFixture;
using essai::Declarations;
using essai::draw;
using essai::element_json;
using essai::known_element;

// The texts of the lines of a styled block, in order.
std::vector<std::string> block_lines(const std::string& html) {
    // Every div without a data-testid counts as one line, so the root, which carries the test id,
    // is skipped and each line div's text is kept in document order.
    std::vector<std::string> lines;
    for (const auto& tag : essai::tags_named(html, "div"))
        if (!tag.has("data-testid"))
            lines.push_back(essai::unescape_html(tag.inner));
    return lines;
}

TEST(RenderElements, EveryKindReachesItsDrawingOrThePlaceholder) {
    // Kinds drawn here, by the root test id (the logo without URL has none).
    const std::map<std::string_view, std::string_view> drawn = {
        {"companyInfo", "RenderCompanyInfo"},
        {"clientInfo", "RenderClientInfo"},
        {"siteInfo", "RenderSiteInfo"},
        {"linesTable", "RenderLinesTable"},
        {"quoteLinesTable", "RenderLinesTable"},
        {"invoiceLinesTable", "RenderLinesTable"},
        {"totals", "RenderTotals"},
        {"vatBands", "RenderVatBands"},
        {"signatures", "RenderSignatures"},
        {"documentInfo", "RenderDocumentInfo"},
        {"documentTitle", "RenderDocumentTitle"},
        {"cgv", "RenderCgv"},
        {"firstPageContent", "RenderFirstPageContent"},
        {"legalFooter", "RenderLegalFooter"},
        {"pageNumber", "RenderPageNumber"},
        {"text", "RenderText"},
        {"image", "RenderImage"},
        {"freeTable", "RenderFreeTable"},
        {"dataTable", "RenderDataTable"},
        {"levelSummaryTable", "RenderLevelSummaryTable"},
        {"attestationTvaForm", "RenderAttestationTvaForm"},
    };
    // Fills the data read by the logo, first-page content and level summary kinds, so each has
    // something to draw.
    ContextFixture fixture;
    fixture.data.company.logo_url = "https://exemple.fr/logo.png";
    fixture.data.first_page_content = "<p>Objet</p>";
    fixture.data.level_summary = {{"1 Gros œuvre", "1,00 €", "0,20 €", "1,20 €"}};
    // Any tag that is neither logo, shape nor listed in drawn must produce exactly the placeholder
    // markup for its own name.
    for (std::string_view name : kinds::kind_tags) {
        const std::string html = draw(name, "", fixture);
        if (name == "logo") {
            EXPECT_TRUE(essai::find_by_testid(html, "RenderLogo"));
        } else if (name == "shape") { // the one drawn kind without a test id
            EXPECT_TRUE(html.starts_with(R"(<div style="width:100%;)")) << html;
        } else if (auto it = drawn.find(name); it != drawn.end()) {
            // The first tag of the output is the root, and its data-testid must match the map. The
            // three lines-table kinds all expect RenderLinesTable.
            EXPECT_EQ(essai::all_tags(html).at(0).attr("data-testid"), it->second) << name;
        } else {
            EXPECT_EQ(html, unknown_element_html(name)) << name;
        }
    }
}

// The placeholder text names the kind after "Type d'élément inconnu : ", with the apostrophe
// escaped as &#x27;.
TEST(RenderElements, PlaceholderNamesTheKind) {
    ContextFixture fixture;
    EXPECT_EQ(draw("metricDetailTable", "", fixture),
              "<div data-testid=\"RenderUnknownElement\" class=\"flex size-full items-center "
              "justify-center rounded border border-dashed border-gray-300 bg-gray-50 "
              "text-center text-[8px] text-gray-400\" style=\"padding:4px\">Type "
              "d&#x27;élément inconnu : metricDetailTable</div>");
}

// With no mappings, the show flags decide visibility, and a key without a flag, such as email, is
// visible. With an empty mappings object every default row is visible, and the flags are ignored.
// A mapping's visible and label replace the defaults when present. An empty label counts as
// present, and an absent visible counts as true. A key outside the defaults, such as other, is
// dropped, and row order follows the defaults.
TEST(RenderVariableRows, MergeVariableMappings) {
    const DefaultLabel defaults[] = {{"name", ""}, {"phone", "Tél."}, {"email", "Email"}};
    const ShowFlag flags[] = {{"name", true}, {"phone", false}};
    using VariableRows = std::vector<VariableRow>;

    EXPECT_EQ(
        merge_variable_mappings(std::nullopt, defaults, flags),
        (VariableRows{{"name", "", true}, {"phone", "Tél.", false}, {"email", "Email", true}}));

    kinds::VariableMappings mappings;
    EXPECT_EQ(
        merge_variable_mappings(mappings, defaults, flags),
        (VariableRows{{"name", "", true}, {"phone", "Tél.", true}, {"email", "Email", true}}));

    mappings["name"] = kinds::VariableMapping{.visible = false, .label = std::nullopt};
    mappings["phone"] = kinds::VariableMapping{.visible = std::nullopt, .label = ""};
    mappings["email"] = kinds::VariableMapping{.visible = true, .label = "Courriel"};
    mappings["other"] = kinds::VariableMapping{.visible = true, .label = "x"};
    const VariableRows rows = merge_variable_mappings(mappings, defaults, flags);
    EXPECT_EQ(rows, (VariableRows{
                        {"name", "", false}, {"phone", "", true}, {"email", "Courriel", true}}));
    // find_variable_row points into rows, or returns nullptr for a key that was dropped or never
    // present.
    EXPECT_EQ(find_variable_row(rows, "email"), &rows[2]);
    EXPECT_EQ(find_variable_row(rows, "other"), nullptr);
}

TEST(RenderVariableRows, LabelledValuesAndPartyLines) {
    const std::vector<VariableRow> rows = {{"name", "", true},       {"address", "", false},
                                           {"postalCode", "", true}, {"city", "", true},
                                           {"phone", "Tél.", true},  {"email", "", true}};
    const std::optional<std::string> name = "Bâti & Co", address = "1 rue", postal = "75001", city,
                                     phone = "01 02", email = "";
    // KeyedValue takes the addresses of the optionals above, which must outlive values; here all
    // of them are locals of this test.
    const KeyedValue values[] = {{"name", &name}, {"address", &address}, {"postalCode", &postal},
                                 {"city", &city}, {"phone", &phone},     {"email", &email}};
    // A non-empty label is put before the value with ": ". An empty label, as for name, leaves the
    // value alone.
    EXPECT_EQ(labelled_value(rows, values, "phone"), "Tél.: 01 02");
    EXPECT_EQ(labelled_value(rows, values, "name"), "Bâti & Co");
    EXPECT_EQ(labelled_value(rows, values, "address"), ""); // hidden
    EXPECT_EQ(labelled_value(rows, values, "email"), "");   // empty value
    EXPECT_EQ(labelled_value(rows, values, "fax"), "");     // no row
    // party_info_lines gives the name, then postal code and city on one line, then each further
    // key's labelled value, skipping empty ones. The address is hidden and the city absent, so
    // "75001" stands alone and the empty email adds no line.
    const std::string_view further[] = {"phone", "email"};
    EXPECT_EQ(party_info_lines(rows, values, further),
              (std::vector<std::string>{"Bâti & Co", "75001", "Tél.: 01 02"}));
}

// The showName, showAddress and showPhone flags hide lines. Once variableMappings is present,
// showPhone false no longer hides the phone, as the fourth case expects. A mapping can hide the
// name, relabel the phone, or hide the city, leaving "13001" alone. The empty siret never shows.
TEST(RenderIdentity, CompanyBlock) {
    ContextFixture fixture;
    auto& c = fixture.data.company;
    c.name = "Bâti Sud";
    c.address = "3 rue Haute";
    c.postal_code = "13001";
    c.city = "Marseille";
    c.phone = "04 91 00 00 00";
    c.siret = "";
    struct Case {
        const char* settings;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {"Bâti Sud", "3 rue Haute", "13001 Marseille", "Tél.: 04 91 00 00 00"}},
        {R"("showName":false)", {"3 rue Haute", "13001 Marseille", "Tél.: 04 91 00 00 00"}},
        {R"("showAddress":false,"showPhone":false)", {"Bâti Sud"}},
        {R"("showPhone":false,"variableMappings":{"name":{"visible":false}})",
         {"3 rue Haute", "13001 Marseille", "Tél.: 04 91 00 00 00"}},
        {R"("variableMappings":{"phone":{"label":"Téléphone"},"city":{"visible":false}})",
         {"Bâti Sud", "3 rue Haute", "13001", "Téléphone: 04 91 00 00 00"}},
    };
    for (const Case& k : cases) {
        const std::string html = draw("companyInfo", k.settings, fixture);
        EXPECT_EQ(block_lines(html), k.lines) << k.settings;
        // Div 0 is the root, and div 1 is the first line. That line carries font-semibold even
        // when the name is hidden and the address comes first.
        const auto first = essai::tags_named(html, "div").at(1);
        EXPECT_EQ(first.attr("class"), "font-semibold") << k.settings;
    }
    // With both city and postal code absent, their shared line disappears entirely.
    c.city.reset();
    c.postal_code.reset();
    EXPECT_EQ(block_lines(draw("companyInfo", R"("showPhone":false)", fixture)),
              (std::vector<std::string>{"Bâti Sud", "3 rue Haute"}));
}

// The name line gets font-semibold, and later lines get an empty class attribute. fontSize, color
// with "#" put before it, and align move onto the root's CSS.
TEST(RenderIdentity, StyledBlockGolden) {
    ContextFixture fixture;
    fixture.data.company.name = "A<B";
    fixture.data.company.city = "Lyon";
    EXPECT_EQ(
        draw("companyInfo", "", fixture),
        R"(<div data-testid="RenderCompanyInfo" style="font-size:undefinedpx;color:#undefined;text-align:undefined;font-family:Barlow;line-height:1.4"><div class="font-semibold">A&lt;B</div><div class="">Lyon</div></div>)");
    const std::string styled =
        draw("companyInfo", R"("fontSize":9.5,"color":"333333","align":"right")", fixture);
    EXPECT_EQ(essai::find_by_testid(styled, "RenderCompanyInfo")->style(),
              (Declarations{{"font-size", "9.5px"},
                            {"color", "#333333"},
                            {"text-align", "right"},
                            {"font-family", "Barlow"},
                            {"line-height", "1.4"}}));
}

// The client's phone and SIREN are hidden by default, yet even an empty variableMappings object
// shows them, because mappings override the show flags.
TEST(RenderIdentity, ClientBlockShowsContactsOnlyThroughMappings) {
    ContextFixture fixture;
    auto& c = fixture.data.client;
    c.name = "M. Roux";
    c.postal_code = "69001";
    c.phone = "06 00";
    c.siren_number = "123";
    EXPECT_EQ(block_lines(draw("clientInfo", "", fixture)),
              (std::vector<std::string>{"M. Roux", "69001"}));
    EXPECT_EQ(block_lines(draw("clientInfo", R"("variableMappings":{})", fixture)),
              (std::vector<std::string>{"M. Roux", "69001", "Tél.: 06 00", "SIREN: 123"}));
    // showPostalCode false removes the postal line, which here is the only line besides the name.
    EXPECT_EQ(block_lines(draw("clientInfo", R"("showPostalCode":false)", fixture)),
              (std::vector<std::string>{"M. Roux"}));
    EXPECT_TRUE(essai::find_by_testid(draw("clientInfo", "", fixture), "RenderClientInfo"));
}

// An absent logo_url and an empty one both give the LOGO placeholder. A real URL has its quote
// escaped as &quot;, and maxWidth does not appear in the img markup.
TEST(RenderIdentity, Logo) {
    ContextFixture fixture;
    const std::string placeholder =
        R"(<div class="flex size-full items-center justify-center rounded bg-gray-100"><span class="text-[8px] text-gray-400">LOGO</span></div>)";
    EXPECT_EQ(draw("logo", "", fixture), placeholder);
    fixture.data.company.logo_url = "";
    EXPECT_EQ(draw("logo", "", fixture), placeholder);
    fixture.data.company.logo_url = R"(https://x.fr/a"b.png)";
    EXPECT_EQ(
        draw("logo", R"("maxWidth":10)", fixture),
        R"(<img data-testid="RenderLogo" src="https://x.fr/a&quot;b.png" alt="Logo" class="size-full object-contain"/>)");
}

// With neither project nor order, the address and start date show "Non renseignée", and the other
// three values show "-".
TEST(RenderIdentity, SiteBlockWithoutProjectOrOrder) {
    ContextFixture fixture;
    EXPECT_EQ(
        draw("siteInfo", "", fixture),
        R"(<div data-testid="RenderSiteInfo" class="size-full overflow-hidden" style="font-size:7px">)"
        R"(<div class="mb-1"><div class="font-bold text-gray-700 underline" style="font-size:8px">Adresse du chantier :</div><p class="text-gray-600 whitespace-pre-line">Non renseignée</p></div>)"
        R"(<div class="font-bold text-gray-700 mb-0.5 underline" style="font-size:8px">Informations :</div><table style="font-size:7px"><tbody>)"
        R"(<tr><td class="text-gray-500 pr-2 py-0.5 whitespace-nowrap align-top">Opération :</td><td>-</td></tr>)"
        R"(<tr><td class="text-gray-500 pr-2 py-0.5 whitespace-nowrap align-top">Date de démarrage :</td><td>Non renseignée</td></tr>)"
        R"(<tr><td class="text-gray-500 pr-2 py-0.5 whitespace-nowrap align-top">Référence :</td><td>-</td></tr>)"
        R"(<tr><td class="text-gray-500 pr-2 py-0.5 whitespace-nowrap align-top">Chargé d&#x27;affaires :</td><td>-</td></tr>)"
        R"(</tbody></table></div>)");
}

// The operation shows the project code in brackets, then the name, or "-" without one. The
// reference falls back to the document code. fontSize 8 sets both the root and table font-size,
// and headings get one more, 9px. Address and city lines are joined by a newline inside a
// whitespace-pre-line paragraph.
TEST(RenderIdentity, SiteBlockValues) {
    ContextFixture fixture;
    auto& data = fixture.data;
    data.document.code = "DEV-7";
    data.project = donnees::ProjectRenderData{};
    data.project->code = "P<1>";
    data.project->address = "3 rue Haute";
    data.project->postal_code = "13001";
    data.project->city = "Marseille";
    data.project->manager = "J. Blanc";
    const std::string html = draw("siteInfo", R"("fontSize":8,"showStartDate":false)", fixture);
    const auto cells = essai::tags_named(html, "td");
    std::vector<std::string> texts;
    for (const auto& cell : cells)
        texts.push_back(essai::unescape_html(cell.inner));
    EXPECT_EQ(texts, (std::vector<std::string>{"Opération :", "[P<1>] -", "Référence :", "DEV-7",
                                               "Chargé d'affaires :", "J. Blanc"}));
    EXPECT_EQ(essai::tags_named(html, "p").at(0).inner, "3 rue Haute\n13001 Marseille");
    EXPECT_EQ(essai::find_by_testid(html, "RenderSiteInfo")->css("font-size"), "8px");
    EXPECT_EQ(essai::tags_named(html, "table").at(0).css("font-size"), "8px");
    for (const auto& heading : essai::tags_with(html, "class", "font-bold text-gray-700 underline"))
        EXPECT_EQ(heading.css("font-size"), "9px");

    // The order's site_address replaces the project address, and its external_reference replaces
    // the document code. An empty manager_name leaves the project manager shown.
    data.order = donnees::OrderRenderData{};
    data.order->site_address = "Chantier nord";
    data.order->external_reference = "BC-12";
    data.order->manager_name = "";
    data.project->name = "Villa";
    const std::string with_order =
        draw("siteInfo",
             R"("variableMappings":{"address":{"label":"Lieu"},"startDate":{"visible":false}})",
             fixture);
    texts.clear();
    for (const auto& cell : essai::tags_named(with_order, "td"))
        texts.push_back(essai::unescape_html(cell.inner));
    EXPECT_EQ(texts, (std::vector<std::string>{"Opération :", "[P<1>] Villa", "Référence :",
                                               "BC-12", "Chargé d'affaires :", "J. Blanc"}));
    EXPECT_NE(with_order.find(
                  ">Lieu :</div><p class=\"text-gray-600 whitespace-pre-line\">Chantier nord</p>"),
              std::string::npos);

    // showAddress false removes the whole mb-1 address section, heading included.
    const std::string no_address = draw("siteInfo", R"("showAddress":false)", fixture);
    EXPECT_EQ(no_address.find("mb-1\""), std::string::npos);
}

} // namespace
} // namespace ormelis::render
