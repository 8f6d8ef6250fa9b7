// One page holding every drawn kind, one kind without drawing and one element of a kind the model
// does not know, drawn over the reference piece: every element is there, in its place, with its
// test id, and the page's markup is well nested.

#include "build_render_data.hpp"
#include "essai_html.hpp"
#include "essai_render.hpp"
#include "render/html.hpp"
#include "render/page.hpp"
#include "render/unknown_element.hpp"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace ormelis::render {
namespace {

using essai::Tag;

// The root test id of each drawn kind; the shape has none.
const std::map<std::string_view, std::string_view> root_test_ids = {
    {"logo", "RenderLogo"},
    {"companyInfo", "RenderCompanyInfo"},
    {"clientInfo", "RenderClientInfo"},
    {"documentInfo", "RenderDocumentInfo"},
    {"documentTitle", "RenderDocumentTitle"},
    {"linesTable", "RenderLinesTable"},
    {"quoteLinesTable", "RenderLinesTable"},
    {"invoiceLinesTable", "RenderLinesTable"},
    {"totals", "RenderTotals"},
    {"vatBands", "RenderVatBands"},
    {"signatures", "RenderSignatures"},
    {"cgv", "RenderCgv"},
    {"firstPageContent", "RenderFirstPageContent"},
    {"legalFooter", "RenderLegalFooter"},
    {"pageNumber", "RenderPageNumber"},
    {"dataTable", "RenderDataTable"},
    {"siteInfo", "RenderSiteInfo"},
    {"text", "RenderText"},
    {"image", "RenderImage"},
    {"freeTable", "RenderFreeTable"},
    {"levelSummaryTable", "RenderLevelSummaryTable"},
    {"attestationTvaForm", "RenderAttestationTvaForm"},
};

// Start and end tags of the page paired like brackets; `<img …/>` closes itself. Returns the
// first fault found, or nothing.
std::optional<std::string> nesting_fault(std::string_view html) {
    std::vector<std::string> open;
    for (std::size_t at = html.find('<'); at != std::string_view::npos;
         at = html.find('<', at + 1)) {
        const std::size_t end = html.find('>', at);
        if (end == std::string_view::npos)
            return "unclosed tag at " + std::to_string(at);
        const std::string_view tag = html.substr(at + 1, end - at - 1);
        const bool closing = tag.starts_with('/');
        const std::string_view name = tag.substr(
            closing ? 1 : 0, tag.find_first_of(" /", closing ? 1 : 0) - (closing ? 1 : 0));
        if (closing) {
            if (open.empty() || open.back() != name)
                return "</" + std::string(name) + "> at " + std::to_string(at);
            open.pop_back();
        } else if (!tag.ends_with('/')) {
            open.emplace_back(name);
        }
    }
    if (!open.empty())
        return "<" + open.back() + "> never closed";
    return std::nullopt;
}

class RenderFullPage : public ::testing::Test {
protected:
    kinds::Template model = essai::fixture_template("page_complete.json");
    donnees::RenderData data = [] {
        donnees::BuildParams piece = essai::fixture_piece("piece-situation.json");
        // What the reference piece lacks for three of the blocks to show their content.
        piece.company["logoUrl"] = "https://morvan.example/logo.png";
        piece.first_page_content = "<p>Objet : rénovation</p>";
        donnees::RenderData out = donnees::build_render_data(piece);
        // No piece member fills the level summary.
        out.level_summary = {{"1 Cloisons et doublages", "3 022,25 €", "166,22 €", "3 188,47 €"},
                             {"2 Faux plafonds", "1 008,23 €", "201,65 €", "1 209,88 €"}};
        return out;
    }();

    const std::vector<kinds::TemplateElement>& elements() const {
        return model.pages.at(0).elements;
    }
    std::string render() const { return render_page(elements(), model.theme_config, data); }
};

TEST_F(RenderFullPage, HoldsEveryDrawnKindAPlaceholderAndARawElement) {
    ASSERT_EQ(elements().size(), 25u);
    std::set<std::string_view> kinds_present;
    std::size_t raw = 0;
    for (const auto& element : elements()) {
        if (element.is_known())
            kinds_present.insert(kinds::element_kind_name(element.known()->kind));
        else
            ++raw;
    }
    EXPECT_EQ(raw, 1u);
    for (const auto& [kind, id] : root_test_ids)
        EXPECT_TRUE(kinds_present.contains(kind)) << kind;
    EXPECT_TRUE(kinds_present.contains("shape"));
    EXPECT_TRUE(kinds_present.contains("guaranteeTable"));
}

TEST_F(RenderFullPage, EveryElementIsDrawnInItsPlaceWithItsTestId) {
    const std::string html = render();
    EXPECT_EQ(nesting_fault(html), std::nullopt);
    EXPECT_TRUE(
        html.starts_with(R"(<div class="relative h-full w-full" style="font-family:Barlow">)"));

    // The page's direct children are the element boxes, one per element, in page order.
    const auto page = essai::all_tags(html).at(0);
    std::vector<Tag> boxes;
    for (Tag& tag : essai::all_tags(page.inner))
        if (tag.has("data-element-type"))
            boxes.push_back(std::move(tag));
    ASSERT_EQ(boxes.size(), elements().size());

    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Tag& box = boxes[i];
        const kinds::TemplateElement& element = elements()[i];
        const std::string_view type = kinds::element_type_name(element);
        SCOPED_TRACE(std::string(type));
        EXPECT_EQ(box.attr("data-element-type"), type);

        // Placed: left, then top (no box here is pinned or near the footer), width and a height.
        const auto properties = box.style_properties();
        ASSERT_EQ(properties.size(), 4u);
        EXPECT_EQ(properties[0], "left");
        EXPECT_EQ(properties[1], "top");
        EXPECT_EQ(properties[2], "width");
        EXPECT_TRUE(properties[3] == "height" || properties[3] == "min-height" ||
                    properties[3] == "max-height");
        double x = 0, y = 0, w = 0, h = 0;
        if (element.is_known()) {
            const auto& e = *element.known();
            x = e.x, y = e.y, w = e.w, h = e.h;
        } else {
            const auto& raw = element.raw();
            x = raw["x"].get<double>(), y = raw["y"].get<double>();
            w = raw["w"].get<double>(), h = raw["h"].get<double>();
        }
        EXPECT_EQ(box.css("left"), pct_of_page(x, page_width_mm));
        EXPECT_EQ(box.css("top"), pct_of_page(y, page_height_mm));
        EXPECT_EQ(box.css("width"), pct_of_page(w, page_width_mm));
        EXPECT_EQ(box.css(properties[3]), pct_of_page(h, page_height_mm));

        if (!element.is_known() || type == "guaranteeTable") {
            EXPECT_EQ(box.inner, unknown_element_html(type));
        } else if (type == "shape") {
            EXPECT_TRUE(box.inner.starts_with(R"(<div style="width:100%;height:100%;)"))
                << box.inner;
        } else {
            // The drawing's root carries the kind's test id, inside the title frame if any.
            const auto tags = essai::all_tags(box.inner);
            ASSERT_FALSE(tags.empty());
            const bool titled = tags[0].attr("class") == "flex size-full flex-col";
            const Tag& root = titled ? tags.at(3) : tags[0];
            EXPECT_EQ(root.attr("data-testid"), root_test_ids.at(type)) << box.inner;
        }
    }
}

// A page that keeps each box as a node of its own gives a box that only moved or changed size its
// new place alone: its content must not read where it sits, for any kind, held or inline.
TEST_F(RenderFullPage, ABoxsContentIgnoresItsPlaceAndSize) {
    const json::Value data_json = donnees::serialize_render_data(data);
    const double footer = page_footer_top(elements());
    for (const RichText mode : {RichText::Inline, RichText::Held}) {
        const RenderContext context{data, data_json, model.theme_config.font_family,
                                    model.theme_config.text_color, mode};
        for (const kinds::TemplateElement& element : elements()) {
            SCOPED_TRACE(std::string(kinds::element_type_name(element)));
            kinds::TemplateElement moved = element;
            if (auto* e = moved.known()) {
                e->x += 7, e->y += 11, e->w += 13, e->h += 17;
            } else {
                json::Value raw = moved.raw();
                raw["x"] = 40, raw["y"] = 50, raw["w"] = 20, raw["h"] = 9;
                moved = kinds::TemplateElement(std::move(raw));
            }
            std::string here, there;
            append_element_content(here, element, context);
            append_element_content(there, moved, context);
            EXPECT_EQ(here, there);
            EXPECT_NE(element_placement(element, footer).style,
                      element_placement(moved, footer).style);
            EXPECT_EQ(page_shows(element, context), page_shows(moved, context));
        }
    }
}

TEST_F(RenderFullPage, TitlesAndContent) {
    const std::string html = render();
    // Three lines tables; every other test id once.
    EXPECT_EQ(essai::tags_with(html, "data-testid", "RenderLinesTable").size(), 3u);
    for (const auto& [kind, id] : root_test_ids)
        if (id != "RenderLinesTable") {
            EXPECT_EQ(essai::tags_with(html, "data-testid", id).size(), 1u) << id;
        }
    EXPECT_EQ(essai::tags_with(html, "data-testid", "RenderUnknownElement").size(), 2u);

    // The data table's title gets the document code; the level summary's title is drawn inside
    // its block, not above it.
    EXPECT_NE(html.find(R"(">Lignes de SIT-2024-005</div>)"), std::string::npos);
    EXPECT_NE(html.find(R"(<h2 class="mb-2 font-bold" style="font-size:7px">Récapitulatif</h2>)"),
              std::string::npos);
    EXPECT_EQ(html.find(R"(">Récapitulatif</div>)"), std::string::npos);

    // The data table shows every line of every section, in the piece's order.
    const auto table = essai::find_by_testid(html, "RenderDataTable");
    ASSERT_TRUE(table);
    std::vector<std::string> designations;
    for (const Tag& tr : essai::tags_named(table->inner, "tr"))
        if (const auto cells = essai::tags_named(tr.inner, "td"); !cells.empty())
            designations.push_back(
                essai::unescape_html(essai::tags_named(cells[0].inner, "span").at(0).inner));
    std::vector<std::string> expected;
    for (const auto& section : data.lines)
        for (const auto& item : section.items)
            expected.push_back(item.designation.value_or(""));
    EXPECT_EQ(designations, expected);
    EXPECT_EQ(expected.size(), 5u);

    // The attestation form falls back to its own items and names the company.
    const auto form = essai::find_by_testid(html, "RenderAttestationTvaForm");
    ASSERT_TRUE(form);
    EXPECT_NE(form->inner.find(R"(<span class="font-medium">Plâtrerie Morvan</span>)"),
              std::string::npos);
    EXPECT_EQ(essai::tags_named(essai::find_by_testid(html, "RenderLevelSummaryTable")->inner, "tr")
                  .size(),
              3u);
}

TEST_F(RenderFullPage, ABetweenPageOfACutTable) {
    // A middle page of a cut: the data table keeps its rows 1 to 3, the closing blocks draw
    // nothing and hold back their titles.
    data.is_last_chunk = false;
    data.element_content_ranges = {{"donnees", {1, 3}}};
    const std::string html = render();
    EXPECT_EQ(nesting_fault(html), std::nullopt);
    const auto table = essai::find_by_testid(html, "RenderDataTable");
    ASSERT_TRUE(table);
    EXPECT_EQ(essai::tags_named(essai::tags_named(table->inner, "tbody").at(0).inner, "tr").size(),
              2u);
    EXPECT_FALSE(essai::find_by_testid(html, "RenderTotals"));
    EXPECT_FALSE(essai::find_by_testid(html, "RenderVatBands"));
    EXPECT_FALSE(essai::find_by_testid(html, "RenderSignatures"));
    EXPECT_EQ(essai::tags_with(html, "data-element-type", "totals").at(0).inner, "");
}

} // namespace
} // namespace ormelis::render
