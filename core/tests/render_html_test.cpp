/*
 * Unit tests of the helpers every drawing builds on: HTML escaping, building the style attribute,
 * turning millimetres into page percentages, the placeholder for an unknown kind and the choice of
 * overflow strategy, plus one test of the essai probe that the other render tests use to read
 * their output. Each test stands alone, with no fixture and no shared state.
 */
#include "essai_html.hpp"
#include "render/html.hpp"
#include "render/overflow.hpp"
#include "render/unknown_element.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace ormelis::render {
namespace {

TEST(RenderHtml, EscapeHtmlReplacesTheFiveCharacters) {
    // All five characters are escaped, and the apostrophe becomes the hexadecimal reference &#x27;
    // rather than a named entity.
    EXPECT_EQ(escape_html(R"(a&b<c>d"e'f)"), "a&amp;b&lt;c&gt;d&quot;e&#x27;f");
    // Non-ASCII text passes through untouched; only the five characters change.
    EXPECT_EQ(escape_html("Désignation € — ok"), "Désignation € — ok");
    EXPECT_EQ(escape_html(""), "");
    // Escaping is not idempotent: an existing entity has its ampersand escaped again, so text must
    // be escaped exactly once.
    EXPECT_EQ(escape_html("&amp;"), "&amp;amp;");
}

TEST(RenderHtml, StyleAttrJoinsAndEscapesTheWholeList) {
    CssDeclarations list;
    // An empty list writes no attribute at all, not an empty style="".
    EXPECT_EQ(style_attr(list), "");
    // The apostrophes in the value stay raw here and are escaped once, when style_attr writes the
    // whole list.
    css_declaration(list, "font-family", "'Barlow', sans-serif");
    push_css_opt(list, "color", std::nullopt);
    push_css_opt(list, "text-align", std::string("left"));
    EXPECT_EQ(style_attr(list),
              R"( style="font-family:&#x27;Barlow&#x27;, sans-serif;text-align:left")");
}

// For example 15 / 210 is 0.07142857142857142, and times 100 that gives 7.142857142857142.
// Negative and NaN inputs are formatted as they are, with no clamping.
TEST(RenderHtml, PctOfPageDividesBeforeMultiplying) {
    struct Case {
        double mm, base;
        const char* text;
    } cases[] = {
        {15, 210, "7.142857142857142%"}, // the other order gives ...143
        {210, 210, "100%"},
        {0, 297, "0%"},
        {40, 297, "13.468013468013467%"},
        {60, 210, "28.57142857142857%"},
        {20, 297, "6.7340067340067336%"},
        {250, 297, "84.17508417508418%"},
        {-10.5, 210, "-5%"},
        {std::numeric_limits<double>::quiet_NaN(), 210, "NaN%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pct_of_page(c.mm, c.base), c.text) << c.mm << " / " << c.base;
}

// A missing number or text is written as the word undefined, not left empty; the other render
// tests find it inside styles as #undefined or undefinedpx.
TEST(RenderHtml, OptionalTextsPrintUndefined) {
    std::string out;
    append_optional_number(out, std::nullopt);
    out += '|';
    append_optional_number(out, 8.5);
    out += '|';
    append_optional_text(out, std::nullopt);
    out += '|';
    append_optional_text(out, std::string("ff0000"));
    EXPECT_EQ(out, "undefined|8.5|undefined|ff0000");
}

// Only the exact lowercase "none" hides a border; a missing value and any other spelling count as
// visible.
TEST(RenderHtml, BorderIsHiddenOnlyByNone) {
    EXPECT_TRUE(border_is_visible(std::nullopt));
    EXPECT_TRUE(border_is_visible(std::string("solid")));
    EXPECT_TRUE(border_is_visible(std::string("None")));
    EXPECT_FALSE(border_is_visible(std::string("none")));
}

TEST(RenderHtml, UnknownElementPlaceholderIsExact) {
    EXPECT_EQ(unknown_element_html("a<b"),
              "<div data-testid=\"RenderUnknownElement\" class=\"flex size-full items-center "
              "justify-center rounded border border-dashed border-gray-300 bg-gray-50 "
              "text-center text-[8px] text-gray-400\" style=\"padding:4px\">Type "
              "d&#x27;élément inconnu : a&lt;b</div>");
}

// An explicit overflow name wins. Otherwise height_mode and to_next_page decide for totals (fixed
// clips, fixed with to_next_page splits, auto grows), and the kind decides the rest: line tables
// split; totals, document info and first-page content grow; text clips.
TEST(RenderOverflow, StrategyByNameThenByKind) {
    using S = OverflowStrategy;
    using K = kinds::KindIndex;
    const std::optional<std::string> none;
    struct Case {
        K kind;
        std::optional<std::string> overflow;
        std::optional<std::string> height_mode;
        std::optional<bool> to_next_page;
        S expected;
    } cases[] = {
        {K::Text, none, none, std::nullopt, S::Clip},
        {K::LinesTable, none, none, std::nullopt, S::Split},
        {K::QuoteLinesTable, none, none, std::nullopt, S::Split},
        {K::InvoiceLinesTable, std::string("shrink"), none, std::nullopt, S::Shrink},
        {K::Totals, none, none, std::nullopt, S::Grow},
        {K::Totals, none, std::string("fixed"), std::nullopt, S::Clip},
        {K::Totals, none, std::string("fixed"), true, S::Split},
        {K::Totals, none, std::string("auto"), false, S::Grow},
        {K::Totals, std::string("carry"), std::string("fixed"), true, S::Carry},
        {K::DocumentInfo, none, none, std::nullopt, S::Grow},
        {K::FirstPageContent, none, none, std::nullopt, S::Grow},
        // The totals-only settings count for no other kind.
        {K::VatBands, none, std::string("fixed"), true, S::Clip},
        {K::Signatures, std::string("grow"), none, std::nullopt, S::Grow},
    };
    for (const Case& c : cases) {
        auto s = overflow_strategy(c.kind, c.overflow, c.height_mode, c.to_next_page);
        const std::string_view name = kinds::element_kind_name(c.kind);
        ASSERT_TRUE(s.has_value()) << name;
        EXPECT_EQ(*s, c.expected) << name << " " << c.overflow.value_or("-");
    }
}

// Names are matched with case, so "Grow" is refused and its text is kept in the error; each
// strategy's own name reads back as that strategy.
TEST(RenderOverflow, UnknownNameIsRefusedWithItsText) {
    auto s =
        overflow_strategy(kinds::KindIndex::Text, std::string("Grow"), std::nullopt, std::nullopt);
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(s.error(), "unknown overflow strategy: Grow");
    for (auto strategy : {OverflowStrategy::Clip, OverflowStrategy::Grow, OverflowStrategy::Carry,
                          OverflowStrategy::Split, OverflowStrategy::Shrink})
        EXPECT_EQ(overflow_strategy(kinds::KindIndex::Text,
                                    std::string(overflow_strategy_name(strategy)), std::nullopt,
                                    std::nullopt),
                  strategy);
}

TEST(HtmlProbe, FindsByTestIdAndSplitsStyle) {
    const std::string html =
        R"(<div data-testid="A" style="left:1%;font-family:&#x27;X&#x27;"><div data-testid="B"><div>x</div></div></div>)";
    auto a = essai::find_by_testid(html, "A");
    ASSERT_TRUE(a);
    // The probe decodes entities in style values and splits them on semicolons, keeping the order
    // of the declarations.
    EXPECT_EQ(a->style(), (essai::Declarations{{"left", "1%"}, {"font-family", "'X'"}}));
    EXPECT_EQ(a->inner, R"(<div data-testid="B"><div>x</div></div>)");
    EXPECT_FALSE(essai::find_by_testid(html, "C"));
}

} // namespace
} // namespace ormelis::render
