/*
 * Tests render_page, which turns template elements, a theme and render data into one HTML string:
 * a relative wrapper div holding one absolutely placed box for each shown element, each box marked
 * with data-element-type. Helpers build elements from JSON text, render them with a default Arial
 * theme and pick the boxes back out with the essai HTML reader. Each test then checks box
 * positions, classes, style declarations, or how many boxes survive filtering. Positions are
 * percentages of a 210 by 297 page, so an expected value such as 5.723905723905724% is 17/297.
 * Most tests loop over a case table and stream the case's JSON into each failure message.
 */
#include "essai_html.hpp"
#include "render/elements.hpp"
#include "render/page.hpp"
#include "render/unknown_element.hpp"

#include "json/reader.hpp"
#include <gtest/gtest.h>

namespace ormelis::render {
namespace {

using essai::Declarations;
using essai::Tag;

// The color is given without a leading hash, and the title test expects it back as #1f2937.
kinds::ThemeConfig theme(std::string font = "Arial") {
    kinds::ThemeConfig t;
    t.font_family = std::move(font);
    t.text_color = "1f2937";
    return t;
}

// Parses JSON text into one template element and streams the text into any failed expectation, so
// a broken case is easy to find.
kinds::TemplateElement element(std::string_view json_text) {
    auto value = json::parse(json_text);
    EXPECT_TRUE(value.has_value()) << json_text;
    auto parsed = kinds::parse_template_element(std::move(*value));
    EXPECT_TRUE(parsed.has_value()) << json_text;
    return std::move(*parsed);
}

// Keeps the order of the texts, which is the order the page draws its boxes and the order boxes()
// returns them.
std::vector<kinds::TemplateElement> elements(std::initializer_list<std::string_view> texts) {
    std::vector<kinds::TemplateElement> out;
    for (std::string_view t : texts)
        out.push_back(element(t));
    return out;
}

// Render data with one section of one line, so that lines tables show.
donnees::RenderData data_with_lines() {
    donnees::RenderData data;
    data.lines.emplace_back().section = "Gros œuvre";
    data.lines.back().items.emplace_back().id = "l1";
    return data;
}

// The boxes of a rendered page: the elements carrying data-element-type.
std::vector<Tag> boxes(std::string_view html) {
    std::vector<Tag> out;
    // Tags without the attribute, such as the wrapper and inner content divs, are dropped, so
    // index 0 is the first drawn element.
    for (Tag& tag : essai::all_tags(html))
        if (tag.has("data-element-type"))
            out.push_back(std::move(tag));
    return out;
}

// Renders with the default Arial theme; data defaults to an empty RenderData with no lines, no
// budget category and no document fields.
std::string render(std::initializer_list<std::string_view> texts,
                   const donnees::RenderData& data = {}) {
    const auto page = elements(texts);
    return render_page(page, theme(), data);
}

TEST(RenderPage, EmptyPageIsTheWrapperAlone) {
    // The font family goes into the wrapper's style HTML-escaped, so single quotes become &#x27;
    // while commas and spaces stay as they are.
    EXPECT_EQ(render_page({}, theme(), {}),
              R"(<div class="relative h-full w-full" style="font-family:Arial"></div>)");
    EXPECT_EQ(
        render_page({}, theme("'Barlow', sans-serif"), {}),
        R"(<div class="relative h-full w-full" style="font-family:&#x27;Barlow&#x27;, sans-serif"></div>)");
}

TEST(RenderPage, BoxIsPlacedInPercentOfThePage) {
    // x and w are divided by 210, y and h by 297: 15/210 is 7.142857...%, 40/297 is 13.468...%,
    // 60/210 is 28.57...% and 20/297 is 6.734...%.
    const std::string html = render({R"({"id":"t","type":"text","x":15,"y":40,"w":60,"h":20})"});
    const auto found = boxes(html);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].attr("data-element-type"), "text");
    EXPECT_EQ(found[0].attr("class"), "absolute overflow-hidden");
    EXPECT_EQ(found[0].style(), (Declarations{{"left", "7.142857142857142%"},
                                              {"top", "13.468013468013467%"},
                                              {"width", "28.57142857142857%"},
                                              {"height", "6.7340067340067336%"}}));
    // An element at the far corner with zero size gives exactly 100% for left and top, with no
    // trailing digits.
    const std::string far = render({R"({"id":"t","type":"shape","x":210,"y":297,"w":0,"h":0})"});
    EXPECT_EQ(boxes(far)[0].css("left"), "100%");
    EXPECT_EQ(boxes(far)[0].css("top"), "100%");
}

TEST(RenderPage, BottomAnchoringOfTotalsNearTheFooter) {
    // The legal footer starts at y=280, and the anchored boxes in the cases are measured against
    // this top.
    const std::string_view footer =
        R"({"id":"f","type":"legalFooter","x":0,"y":280,"w":210,"h":10})";
    struct Case {
        const char* totals;
        const char* property;
        const char* value;
    } cases[] = {
        {R"({"id":"t","type":"totals","x":120,"y":250,"w":80,"h":30})", "bottom",
         "5.723905723905724%"},
        {R"({"id":"t","type":"totals","x":120,"y":250,"w":80,"h":30,"reserveBelowTable":true})",
         "top", "84.17508417508418%"},
        {R"({"id":"t","type":"totals","x":120,"y":250,"w":80,"h":30,"anchorTo":"lines"})", "top",
         "84.17508417508418%"},
        {R"({"id":"t","type":"totals","x":120,"y":250,"w":80,"h":30,"overflow":"clip"})", "top",
         "84.17508417508418%"},
        {R"({"id":"t","type":"totals","x":120,"y":250,"w":80,"h":30,"pinToBottom":true})", "bottom",
         "0"},
        // Ends 12 mm above the footer: still anchored, at its own bottom edge.
        {R"({"id":"t","type":"vatBands","x":0,"y":238,"w":80,"h":30,"overflow":"grow"})", "bottom",
         "9.764309764309765%"},
        {R"({"id":"t","type":"vatBands","x":0,"y":237,"w":80,"h":30,"overflow":"grow"})", "top",
         "79.7979797979798%"},
        // Below the footer: held at the footer top.
        {R"({"id":"t","type":"signatures","x":0,"y":270,"w":80,"h":20,"overflow":"carry"})",
         "bottom", "5.723905723905724%"},
        // Only totals, VAT bands and signatures are anchored.
        {R"({"id":"t","type":"documentInfo","x":0,"y":270,"w":80,"h":20})", "top",
         "90.9090909090909%"},
    };
    // A totals box ending at 280 is anchored by its bottom, (297-280)/297; reserveBelowTable,
    // anchorTo or a clip overflow keep it at top 250/297. vatBands at y=238 ends 12 above the
    // footer and gets bottom 29/297, while at y=237 it ends 13 above and keeps top 237/297.
    for (const Case& c : cases) {
        const std::string html = render({c.totals, footer});
        const Tag box = boxes(html).at(0);
        // The second style declaration, after left, is either top or bottom and shows how the box
        // is anchored.
        EXPECT_EQ(box.style_properties().at(1), c.property) << c.totals;
        EXPECT_EQ(box.css(c.property), c.value) << c.totals;
    }
}

// The legal footer is hidden by its condition and draws no box, yet the totals box is still
// bottom-anchored at 17/297.
TEST(RenderPage, HiddenFooterStillSetsTheFooterTop) {
    const std::string html = render({
        R"({"id":"t","type":"totals","x":120,"y":250,"w":80,"h":30})",
        R"({"id":"f","type":"pageNumber","x":0,"y":290,"w":210,"h":5})",
        R"({"id":"g","type":"legalFooter","x":0,"y":280,"w":210,"h":10,
            "visibleWhen":{"field":"document.amountRevisionHT","condition":"notZero"}})",
    });
    const auto found = boxes(html);
    ASSERT_EQ(found.size(), 2u); // the legal footer is hidden
    EXPECT_EQ(found[0].css("bottom"), "5.723905723905724%");
}

TEST(RenderPage, RawFooterMarkerCountsWithItsJsonY) {
    kinds::TemplateElement raw(json::Value::parse(R"({"type":"pageNumber","y":"270"})"));
    // The raw element is built straight from a JSON value without parse_template_element, so its y
    // stays a string. That y counts as 0, and the totals box ending at 280 lies below it, so it is
    // held at the footer top: (297-0)/297 = 100%.
    std::vector<kinds::TemplateElement> page{
        element(R"({"id":"t","type":"totals","x":0,"y":250,"w":80,"h":30})"), raw};
    // A y that is not a number counts as 0: the footer starts at the top of the page.
    EXPECT_EQ(boxes(render_page(page, theme(), {}))[0].css("bottom"), "100%");
}

TEST(RenderPage, StrategyGivesClassAndHeightProperty) {
    // Lines tables are drawn only with lines or on a non-last chunk, so the data carries one line
    // for the table cases.
    const donnees::RenderData data = data_with_lines();
    struct Case {
        const char* element;
        const char* cls;
        const char* height;
    } cases[] = {
        {R"({"id":"a","type":"totals","x":0,"y":10,"w":80,"h":30})", "absolute ", "min-height"},
        {R"({"id":"a","type":"totals","x":0,"y":10,"w":80,"h":30,"heightMode":"fixed"})",
         "absolute overflow-hidden", "height"},
        {R"({"id":"a","type":"totals","x":0,"y":10,"w":80,"h":30,"overflowToNextPage":true})",
         "absolute ", "min-height"},
        {R"({"id":"a","type":"linesTable","x":0,"y":10,"w":80,"h":30})", "absolute overflow-hidden",
         "max-height"},
        {R"({"id":"a","type":"quoteLinesTable","x":0,"y":10,"w":80,"h":30,"overflow":"grow"})",
         "absolute overflow-hidden", "max-height"},
        {R"({"id":"a","type":"linesTable","x":0,"y":10,"w":80,"h":30,"fillPageHeight":true})",
         "absolute overflow-hidden", "height"},
        {R"({"id":"a","type":"invoiceLinesTable","x":0,"y":10,"w":80,"h":30,"overflow":"shrink"})",
         "absolute overflow-hidden", "height"},
        {R"({"id":"a","type":"text","x":0,"y":10,"w":80,"h":30,"overflow":"shrink"})",
         "absolute overflow-hidden", "height"},
        {R"({"id":"a","type":"documentInfo","x":0,"y":10,"w":80,"h":30})", "absolute ",
         "min-height"},
        {R"({"id":"a","type":"cgv","x":0,"y":10,"w":80,"h":30,"overflow":"split"})", "absolute ",
         "min-height"},
        // A name outside the five falls back to the kind's own strategy.
        {R"({"id":"a","type":"firstPageContent","x":0,"y":10,"w":80,"h":30,"overflow":"auto"})",
         "absolute ", "min-height"},
    };
    for (const Case& c : cases) {
        const std::string html = render({c.element}, data);
        const Tag box = boxes(html).at(0);
        // "absolute " keeps a trailing space where no overflow-hidden follows, and the attribute
        // is compared exactly as written.
        EXPECT_EQ(box.attr("class"), c.cls) << c.element;
        // The fourth declaration, after left, top and width, names the height property: min-height
        // lets the box grow, max-height caps it and height fixes it. With h=30 each case gets
        // 30/297 = 10.101...%.
        EXPECT_EQ(box.style_properties().at(3), c.height) << c.element;
        EXPECT_EQ(box.css(c.height), "10.1010101010101%") << c.element;
    }
}

TEST(RenderPage, ShrinkWrapsTheContent) {
    // Shrink wraps the content in a size-full overflow-hidden div around a plain div; the
    // metricDetailTable content expected inside is the unknown-element placeholder.
    const std::string html = render(
        {R"({"id":"a","type":"metricDetailTable","x":0,"y":0,"w":1,"h":1,"overflow":"shrink"})"});
    EXPECT_EQ(boxes(html).at(0).inner, R"(<div class="size-full overflow-hidden"><div>)" +
                                           unknown_element_html("metricDetailTable") +
                                           "</div></div>");
}

TEST(RenderPage, LinesTablesNeedLinesOrAFollowingChunk) {
    const std::string_view table = R"({"id":"a","type":"linesTable","x":0,"y":0,"w":1,"h":1})";
    donnees::RenderData data;
    // An empty RenderData with no lines draws no table box, the same as when is_last_chunk is
    // true.
    EXPECT_TRUE(boxes(render({table}, data)).empty());
    data.is_last_chunk = true;
    EXPECT_TRUE(boxes(render({table}, data)).empty());
    data.is_last_chunk = false;
    // When the chunk is not the last, the table is drawn even without lines.
    EXPECT_EQ(boxes(render({table}, data)).size(), 1u);
    EXPECT_EQ(boxes(render({table}, data_with_lines())).size(), 1u);
}

TEST(RenderPage, BudgetCategoryFilter) {
    using O = std::optional<std::string>;
    struct Case {
        const char* types;
        O code;
        bool shown;
    } cases[] = {
        {R"(["PREN"])", "PRDP", true},
        {R"(["PRFA"])", "PRDP", true},
        {R"(["PREN"])", "PRFA", false},
        {R"(["PRDP"])", "PREN", false},
        {R"(["PRDP"])", "PRDP", true},
        {R"(["prdp"])", "PRDP", false},
        {R"([])", "PRFA", true},
        {R"(["PREN"])", std::nullopt, true},
        {R"(["PRAA","PRAV"])", "PRAV", true},
    };
    // A PRDP code is shown by lists holding PREN, PRFA or PRDP, while a PRFA or PREN code is
    // hidden by lists without it. Matching is case-sensitive, so prdp does not match PRDP. An
    // empty list or an absent code always shows the element.
    for (const Case& c : cases) {
        donnees::RenderData data;
        data.budget_category_id = c.code;
        const std::string text =
            std::string(R"({"id":"a","type":"text","x":0,"y":0,"w":1,"h":1,"enabledForTypes":)") +
            c.types + "}";
        // A shown element yields exactly one box and a hidden one yields none.
        EXPECT_EQ(boxes(render({text}, data)).size(), c.shown ? 1u : 0u)
            << c.types << " " << c.code.value_or("-");
    }
    // Without a list the code does not matter.
    donnees::RenderData data;
    data.budget_category_id = "PRIM";
    EXPECT_EQ(boxes(render({R"({"id":"a","type":"text","x":0,"y":0,"w":1,"h":1})"}, data)).size(),
              1u);
}

TEST(RenderPage, VisibilityConditions) {
    donnees::RenderData data;
    data.document.amount_ht.emplace("0,00 €");
    data.document.code = "";
    data.company.name = "Bâti";
    // Values under extra are reached with their key as the first path segment, as in recap.zero.
    data.extra["recap"] = json::Value::parse(R"({"zero":0,"negzero":-0.0,"one":1,"text":"0"})");
    struct Case {
        const char* field;
        const char* condition;
        bool shown;
    } cases[] = {
        {"document.amountRevisionHT", "notZero", false}, // null
        {"document.amountHT", "notZero", true},          // "0,00 €" is neither empty nor zero
        {"document.code", "notZero", false},
        {"document.code", "notEmpty", false},
        {"document.amountRevisionHT", "notEmpty", false},
        {"company.name", "notEmpty", true},
        {"recap.zero", "notZero", false},
        {"recap.negzero", "notZero", false},
        {"recap.zero", "notEmpty", true},
        {"recap.one", "notZero", true},
        {"recap.text", "notZero", true},
        {"project.code.whatever", "notEmpty", false}, // project is null
        {"document.nothing.more", "notZero", false},
        {"lines", "notZero", true}, // an array is neither null nor empty text
        {"document.amountRevisionHT", "always", true},
        {"document.amountRevisionHT", "", true},
    };
    // notZero hides null, empty text, 0 and -0.0 but shows any other text and arrays. notEmpty
    // hides only null and empty text, so a numeric 0 passes. A path through a null or missing
    // member counts as null, and "always" or an empty condition always shows.
    for (const Case& c : cases) {
        const std::string text =
            std::string(
                R"({"id":"a","type":"text","x":0,"y":0,"w":1,"h":1,"visibleWhen":{"field":")") +
            c.field + R"(","condition":")" + c.condition + R"("}})";
        EXPECT_EQ(boxes(render({text}, data)).size(), c.shown ? 1u : 0u)
            << c.field << " " << c.condition;
    }
}

TEST(RenderPage, TitleWithDefaultStyleAndVariables) {
    donnees::RenderData data;
    // The angle brackets check that the substituted value is HTML-escaped in the title, as
    // D&lt;1&gt;.
    data.document.code.emplace("D<1>");
    const std::string html = render(
        {R"({"id":"a","type":"text","x":0,"y":0,"w":1,"h":1,"title":"Devis {{document.code}}"})"},
        data);
    // The expected inner content comes from render_element with the same data, serialized data,
    // font and color, so the test pins only the title wrapper around it.
    const json::Value data_json = donnees::serialize_render_data(data);
    const std::string content =
        render_element(*element(R"({"id":"a","type":"text","x":0,"y":0,"w":1,"h":1})").known(),
                       RenderContext{data, data_json, "Arial", "1f2937"});
    // The default title style is 10px, normal weight, the theme text color with a hash, and left
    // alignment.
    EXPECT_EQ(
        boxes(html).at(0).inner,
        R"(<div class="flex size-full flex-col"><div class="mb-1 shrink-0" style="font-size:10px;font-weight:normal;color:#1f2937;text-align:left">Devis D&lt;1&gt;</div><div class="min-h-0 flex-1">)" +
            content + "</div></div>");

    // Absent code: nothing in its place.
    EXPECT_NE(
        render(
            {R"({"id":"a","type":"text","x":0,"y":0,"w":1,"h":1,"title":"Devis {{document.code}}"})"})
            .find(">Devis </div>"),
        std::string::npos);
}

TEST(RenderPage, TitleStyleAndWhereTitlesShow) {
    const std::string styled =
        render({R"({"id":"a","type":"text","x":0,"y":0,"w":1,"h":1,"title":"T",
        "titleStyle":{"fontSize":12.5,"fontWeight":"bold","color":"ff0000","align":"right"}})"});
    // The title header is found by its class; fontSize 12.5 becomes 12.5px and color ff0000 gains
    // a leading hash.
    const Tag title = essai::tags_with(styled, "class", "mb-1 shrink-0").at(0);
    EXPECT_EQ(title.style(), (Declarations{{"font-size", "12.5px"},
                                           {"font-weight", "bold"},
                                           {"color", "#ff0000"},
                                           {"text-align", "right"}}));

    donnees::RenderData middle;
    middle.is_last_chunk = false;
    struct Case {
        const char* element;
        const donnees::RenderData* data;
        bool titled;
    } cases[] = {
        {R"({"id":"a","type":"totals","x":0,"y":0,"w":1,"h":1,"title":"T"})", nullptr, true},
        {R"({"id":"a","type":"totals","x":0,"y":0,"w":1,"h":1,"title":"T"})", &middle, false},
        {R"({"id":"a","type":"signatures","x":0,"y":0,"w":1,"h":1,"title":"T"})", &middle, false},
        {R"({"id":"a","type":"cgv","x":0,"y":0,"w":1,"h":1,"title":"T"})", &middle, true},
        {R"({"id":"a","type":"levelSummaryTable","x":0,"y":0,"w":1,"h":1,"title":"T"})", nullptr,
         false},
        {R"({"id":"a","type":"revisionSummaryTable","x":0,"y":0,"w":1,"h":1,"title":"T"})", nullptr,
         false},
        {R"({"id":"a","type":"text","x":0,"y":0,"w":1,"h":1,"title":""})", nullptr, false},
    };
    // Cases without their own data use a default RenderData, which is the last chunk here.
    const donnees::RenderData last;
    // Totals and signatures titles show only on the last chunk, while a cgv title shows on a
    // middle chunk too. The two summary tables never show a title, and an empty title draws no
    // header.
    for (const Case& c : cases) {
        const std::string html = render({c.element}, c.data ? *c.data : last);
        EXPECT_EQ(html.find("mb-1 shrink-0") != std::string::npos, c.titled) << c.element;
    }
}

TEST(RenderPage, RawElementIsDrawnUnfilteredAsThePlaceholder) {
    std::vector<kinds::TemplateElement> page;
    // Its type "a<b" is escaped in the attribute. x=21 gives 21/210 = 10%, w=42 gives 20% and
    // h=29.7 gives 10%, and pinToBottom replaces the string y with bottom:0.
    page.emplace_back(json::Value::parse(
        R"({"type":"a<b","x":21,"y":"oops","w":42,"h":29.7,"pinToBottom":true,"enabledForTypes":["X"]})"));
    // A JSON array has no fields, so the box gets the type <untyped> and 0% for every position.
    page.emplace_back(json::Value::parse(R"([1,2])"));
    const std::string html = render_page(page, theme(), {});
    // The whole page is compared, so both boxes must appear in page order, each holding the
    // unknown-element placeholder for its type.
    EXPECT_EQ(
        html,
        std::string(R"(<div class="relative h-full w-full" style="font-family:Arial">)") +
            R"(<div data-element-type="a&lt;b" class="absolute overflow-hidden" style="left:10%;bottom:0;width:20%;height:10%">)" +
            unknown_element_html("a<b") + "</div>" +
            R"(<div data-element-type="&lt;untyped&gt;" class="absolute overflow-hidden" style="left:0%;top:0%;width:0%;height:0%">)" +
            unknown_element_html("<untyped>") + "</div></div>");
}

} // namespace
} // namespace ormelis::render
