// The reference template's pages drawn over the reference piece: every element placed,
// filtered and titled.

#include "build_render_data.hpp"
#include "essai_html.hpp"
#include "essai_render.hpp"
#include "render/page.hpp"
#include "render/unknown_element.hpp"

#include <gtest/gtest.h>

namespace ormelis::render {
namespace {

using essai::Declarations;
using essai::Tag;

// One element box read back from the drawn page: its data-element-type, its class or an empty
// string, and its style split into ordered declarations, so a test can check the order as well as
// the values.
struct Box {
    std::string type;
    std::string cls;
    Declarations style;
};

// Walks every tag in document order and keeps only those that carry data-element-type, so the
// result lists the element boxes in page order and skips the drawings nested inside them.
std::vector<Box> boxes(std::string_view html) {
    std::vector<Box> out;
    for (const Tag& tag : essai::all_tags(html))
        if (auto type = tag.attr("data-element-type"))
            out.push_back({*type, tag.attr("class").value_or(""), tag.style()});
    return out;
}

// Each test gets a freshly loaded template and render data, so a test may change data (page
// counts, chunk flags, lines) before drawing without affecting the others.
class RenderFixture : public ::testing::Test {
protected:
    kinds::Template model = essai::fixture_template("devis_renovation.json");
    donnees::RenderData data =
        donnees::build_render_data(essai::fixture_piece("piece-situation.json"));

    // Returns the first template page with the given page_type; a missing type throws, which fails
    // the calling test.
    const kinds::TemplatePage& page(std::string_view type) {
        for (const auto& p : model.pages)
            if (p.page_type == type)
                return p;
        throw std::runtime_error("no page");
    }
};

TEST_F(RenderFixture, CoverPage) {
    const std::string html = render_page(page("cover").elements, model.theme_config, data);
    // Pins the page wrapper, and checks that the logo's box comes first with data-element-type as
    // its first attribute.
    EXPECT_TRUE(html.starts_with(
        R"(<div class="relative h-full w-full" style="font-family:Barlow"><div data-element-type="logo" )"));
    const auto found = boxes(html);
    std::vector<std::string> types;
    for (const Box& b : found)
        types.push_back(b.type);
    EXPECT_EQ(types, (std::vector<std::string>{"logo", "companyInfo", "clientInfo", "documentTitle",
                                               "documentInfo", "text", "photoChantier"}));
    // Grown boxes: the document information by its kind, the text by its own setting.
    EXPECT_EQ(found[4].cls, "absolute ");
    // The order is left, top, width and then min-height instead of height; the min-height in last
    // place is what marks a box as grown.
    EXPECT_EQ(found[4].style, (Declarations{{"left", "5.714285714285714%"},
                                            {"top", "32.996632996633%"},
                                            {"width", "88.57142857142857%"},
                                            {"min-height", "8.080808080808081%"}}));
    // The text box, grown by its own setting, gets the same class: absolute with a trailing space,
    // so the comparison must keep that space.
    EXPECT_EQ(found[5].cls, "absolute ");
    // The logo keeps its height and is clipped, which shows as overflow-hidden after absolute.
    EXPECT_EQ(found[0].cls, "absolute overflow-hidden");
    // The kind the model does not know is drawn as its placeholder, unfiltered.
    EXPECT_NE(
        html.find(
            R"(<div data-element-type="photoChantier" class="absolute overflow-hidden" style="left:5.714285714285714%;top:57.23905723905723%;width:42.857142857142854%;height:20.2020202020202%">)" +
            unknown_element_html("photoChantier") + "</div>"),
        std::string::npos);

    // The client block's title, with its own style and an escaped apostrophe.
    EXPECT_NE(
        html.find(
            R"(<div class="mb-1 shrink-0" style="font-size:8px;font-weight:bold;color:#1f3a5f;text-align:left">Maître d&#x27;ouvrage</div>)"),
        std::string::npos);
    // The optional result is asserted before use, so a missing block stops the test instead of
    // being dereferenced.
    const auto company = essai::find_by_testid(html, "RenderCompanyInfo");
    ASSERT_TRUE(company);
    EXPECT_EQ(company->css("font-size"), "8.5px");
}

TEST_F(RenderFixture, ContentPage) {
    // A page number with a page count above zero makes the pageNumber box appear, giving six
    // boxes; the next test sets the count to zero and gets five.
    data.page_number = 1;
    data.total_pages = 2;
    const std::string html = render_page(page("content").elements, model.theme_config, data);
    const auto found = boxes(html);
    ASSERT_EQ(found.size(), 6u);
    const Box& lines = found[0];
    EXPECT_EQ(lines.type, "quoteLinesTable");
    EXPECT_EQ(lines.cls, "absolute overflow-hidden");
    EXPECT_EQ(lines.style, (Declarations{{"left", "5.714285714285714%"},
                                         {"top", "4.040404040404041%"},
                                         {"width", "88.57142857142857%"},
                                         {"max-height", "63.97306397306397%"}}));
    // Totals grow, held at their place since they reserve room below the table.
    EXPECT_EQ(found[2].type, "totals");
    EXPECT_EQ(found[2].cls, "absolute ");
    // Declaration 1 is top, so the totals box is placed from the top edge, unlike the signatures
    // that follow.
    EXPECT_EQ(found[2].style.at(1),
              (std::pair<std::string, std::string>{"top", "69.36026936026936%"}));
    EXPECT_EQ(found[2].style.at(3).first, "min-height");
    EXPECT_EQ(found[3].type, "signatures");
    // The signatures are pinned to the bottom edge: their second declaration is bottom:0.
    EXPECT_EQ(found[3].style.at(1), (std::pair<std::string, std::string>{"bottom", "0"}));
    EXPECT_EQ(found[4].type, "legalFooter");
    EXPECT_EQ(found[5].type, "pageNumber");

    // Every line of the piece, heading or not, is a row carrying its id.
    const auto table = essai::find_by_testid(html, "RenderLinesTable");
    ASSERT_TRUE(table);
    std::vector<std::string> ids;
    // Only rows that carry data-line-id count, which leaves out the header row.
    for (const Tag& tr : essai::tags_named(table->inner, "tr"))
        if (auto id = tr.attr("data-line-id"))
            ids.push_back(*id);
    std::vector<std::string> expected;
    // The expected ids follow the table's row rule. A section adds its id only when it has both a
    // title and an id, since an untitled section draws no heading row. Each item adds its id, or
    // an empty string if it has none.
    for (const auto& section : data.lines) {
        if (!section.section.empty() && section.id)
            expected.push_back(*section.id);
        for (const auto& item : section.items)
            expected.push_back(item.id.value_or(""));
    }
    // Without this check, an empty piece would leave both lists empty and the comparison would
    // pass with no row checked.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(ids, expected);
    // The fixture's columns, with its header style and rules.
    const auto th = essai::tags_named(table->inner, "th");
    // Six header cells, one for each visible column of the fixture's table.
    ASSERT_EQ(th.size(), 6u);
    EXPECT_EQ(essai::unescape_html(th[0].inner), "Désignation");
    EXPECT_EQ(th[0].css("width"), "52.32558139534884%");
    EXPECT_EQ(th[0].css("background-color"), "#1f3a5f");
    EXPECT_EQ(th[0].css("font-size"), "8px");
    EXPECT_EQ(th[0].css("border-bottom"), "0.5px solid #d1d5db");
    EXPECT_EQ(th[0].css("border-right"), "none");
}

TEST_F(RenderFixture, ContentPageWithoutPageCountHidesThePageNumber) {
    // A page count of zero removes the pageNumber box entirely rather than drawing it empty, so
    // five boxes remain and the legal footer is last.
    data.total_pages = 0;
    const std::string html = render_page(page("content").elements, model.theme_config, data);
    const auto found = boxes(html);
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found.back().type, "legalFooter");
}

TEST_F(RenderFixture, ContentPageBetweenChunks) {
    // A middle page of a cut: the table keeps its place even for an empty chunk, and the
    // bottom blocks hold back their titles.
    data.lines.clear();
    data.is_last_chunk = false;
    data.is_continuation = true;
    const std::string html = render_page(page("content").elements, model.theme_config, data);
    EXPECT_EQ(boxes(html).at(0).type, "quoteLinesTable");
    // The continuation notice appears because is_continuation is set, even though the chunk holds
    // no lines.
    EXPECT_NE(html.find("Suite du détail des travaux"), std::string::npos);
    // With the chunk flag unset rather than false, the same empty data no longer keeps the table
    // as the first box.
    data.is_last_chunk.reset();
    EXPECT_NE(boxes(render_page(page("content").elements, model.theme_config, data)).at(0).type,
              "quoteLinesTable");
}

} // namespace
} // namespace ormelis::render
