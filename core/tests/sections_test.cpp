#include "kinds/table_settings.hpp"
#include "sections.hpp"

#include <gtest/gtest.h>
#include <limits>

namespace ormelis::donnees {
namespace {

FlatLine heading(std::optional<std::string> id, std::optional<std::string> label, double depth) {
    FlatLine line;
    line.type = "section";
    line.id = std::move(id);
    line.label = std::move(label);
    line.depth = depth;
    return line;
}

FlatLine priced(double ht, double ttc) {
    FlatLine line;
    line.type = "line";
    line.amount_ht = ht;
    line.amount_incl_taxes = ttc;
    return line;
}

std::vector<std::string> texts(const std::vector<SectionNumber>& numbers) {
    std::vector<std::string> out;
    for (const SectionNumber& n : numbers)
        out.push_back(n.number);
    return out;
}

std::vector<FlatLine> headings_at(std::initializer_list<double> depths) {
    std::vector<FlatLine> lines;
    int i = 0;
    for (double d : depths) {
        ++i;
        lines.push_back(heading("s" + std::to_string(i), "T" + std::to_string(i), d));
    }
    return lines;
}

TEST(Sections, NumbersCountPerLevelAndShowSkippedLevelsAsZero) {
    using V = std::vector<std::string>;
    EXPECT_EQ(texts(number_sections(headings_at({0, 1, 1, 0, 1}))),
              (V{"1", "1.1", "1.2", "2", "2.1"}));
    EXPECT_EQ(texts(number_sections(headings_at({0, 2, 0}))), (V{"1", "1.0.1", "2"}));
    EXPECT_EQ(texts(number_sections(headings_at({0, 2, 1}))), (V{"1", "1.0.1", "1.1"}));
    // Fractions truncate; negative, not-a-number and absent depths are level 0.
    EXPECT_EQ(texts(number_sections(
                  headings_at({1.9, -1, std::numeric_limits<double>::quiet_NaN(), 0.5}))),
              (V{"0.1", "1", "2", "3"}));

    // Without id, or with an empty or absent label, a heading takes no number and leaves the
    // counters alone; an empty id still counts.
    std::vector<FlatLine> lines = {
        heading(std::nullopt, "A", 0), heading("b", "", 0), heading("c", std::nullopt, 0),
        heading("", "D", 0),           priced(1, 1),        heading("e", "E", 0)};
    lines[4].id = "p";
    auto numbers = number_sections(lines);
    EXPECT_EQ(numbers, (std::vector<SectionNumber>{{"", "1"}, {"e", "2"}}));
}

// A served depth of 1e300 must not ask for 1e300 counters: levels stop at 64.
TEST(Sections, HostileDepthIsCappedAtTheDeepestLevel) {
    auto lines = headings_at({0, 1e300, std::numeric_limits<double>::infinity(), 3});
    EXPECT_EQ(line_level(lines[1]), max_section_level);
    auto numbers = number_sections(lines);
    ASSERT_EQ(numbers.size(), 4u);
    std::string deep = "1";
    for (std::uint64_t i = 1; i < max_section_level; ++i)
        deep += ".0";
    EXPECT_EQ(numbers[1].number, deep + ".1");
    EXPECT_EQ(numbers[2].number, deep + ".2");
    EXPECT_EQ(numbers[3].number, "1.0.0.1");

    auto sections = build_sections(lines, nullptr, numbers, {});
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[1].level, 64.0);
}

TEST(Sections, SubtotalsSumBelowEachHeadingInClosingOrder) {
    std::vector<FlatLine> lines = {
        priced(1, 1), // before any heading: counted nowhere
        heading("a", "A", 0), priced(100, 120),     heading("a1", "A1", 1),
        priced(10, 12),       heading("a2", "", 1), priced(20, 24),
        heading("b", "B", 0), priced(5, 6),         heading(std::nullopt, "C", 0),
        priced(7, 7),
    };
    lines.push_back(heading("a1", "A1 bis", 0));
    lines.push_back(priced(1000, 1200));
    const std::vector<SectionSubtotal> expected = {
        {"a2", 20, 24}, {"a", 130, 156}, {"b", 5, 6}, {"a1", 1000, 1200}};
    EXPECT_EQ(level_subtotals(lines), expected);
}

TEST(Sections, GroupingNestsHeadingsAndCollectsItems) {
    std::vector<FlatLine> lines = {
        priced(50, 60), heading("a", "Gros œuvre", 0), priced(100, 120),   heading("a1", "Murs", 2),
        priced(10, 12), heading("b", "Finitions", 1),  heading("c", "", 0)};
    lines[2].depth = 5; // an item deeper than every heading still goes to the innermost one
    lines[4].type = "freeText";
    const auto numbers = number_sections(lines);
    const auto sections = build_sections(lines, nullptr, numbers, {});
    ASSERT_EQ(sections.size(), 5u);

    EXPECT_EQ(sections[0].section, "");
    EXPECT_FALSE(sections[0].id); // untitled: no section line behind it
    EXPECT_EQ(sections[0].level, 0.0);
    EXPECT_EQ(sections[0].amount_ht, "0,50\u00A0€");
    ASSERT_EQ(sections[0].items.size(), 1u);

    EXPECT_EQ(sections[1].section, "1 Gros œuvre");
    EXPECT_EQ(sections[1].id, "a");
    // The parent's totals include the nested section's items, never a heading's own amounts.
    EXPECT_EQ(sections[1].amount_ht, "1,10\u00A0€");
    EXPECT_EQ(sections[1].amount_ttc, "1,32\u00A0€");
    EXPECT_EQ(sections[1].items.size(), 1u);

    EXPECT_EQ(sections[2].section, "1.0.1 Murs");
    EXPECT_EQ(sections[2].level, 2.0);
    ASSERT_EQ(sections[2].items.size(), 1u);
    EXPECT_EQ(sections[2].items[0].is_text, true);
    EXPECT_EQ(sections[2].items[0].ht, "0,10\u00A0€");

    // The level-1 heading closed the level-2 one; an empty section still shows its zero totals.
    EXPECT_EQ(sections[3].section, "1.1 Finitions");
    EXPECT_EQ(sections[3].amount_ht, "0,00\u00A0€");
    EXPECT_FALSE(sections[3].previous_advancement);
    EXPECT_EQ(sections[4].section, "");

    EXPECT_TRUE(build_sections({}, nullptr, {}, {}).empty());
}

TEST(Sections, ItemTextsAndTheirDefaults) {
    FlatLine full;
    full.id = "l1";
    full.type = "";
    full.label = "Cloison";
    full.reference = "CL-72";
    full.quantity = 12.5;
    full.unit = UnitRef{"m²"};
    full.unit_price = 4550;
    full.vat = VatRef{0.055};
    full.amount_ht = 56875;
    full.amount_incl_taxes = 60003.125;
    full.month_advancement = "10 %";
    FlatLine bare;
    bare.type = "text";
    bare.vat = VatRef{};
    bare.unit = UnitRef{};

    const auto sections = build_sections(std::vector{full, bare}, nullptr, {}, {});
    ASSERT_EQ(sections.size(), 1u);
    const LineRenderData& a = sections[0].items[0];
    EXPECT_EQ(a.id, "l1");
    EXPECT_EQ(a.is_text, false);
    EXPECT_EQ(a.ref, "CL-72");
    EXPECT_EQ(a.designation, "Cloison");
    EXPECT_EQ(a.unit, "m²");
    EXPECT_EQ(a.qty, "12,5");
    EXPECT_EQ(a.pu, "45,50\u00A0€");
    EXPECT_EQ(a.vat, "6%");
    EXPECT_EQ(a.ht, "568,75\u00A0€");
    EXPECT_EQ(a.ttc, "600,03\u00A0€");
    EXPECT_EQ(a.month_advancement, "10 %");
    EXPECT_EQ(a.previous_advancement, "");

    const LineRenderData& b = sections[0].items[1];
    EXPECT_FALSE(b.id);
    EXPECT_EQ(b.is_text, true);
    for (const auto* text : {&b.ref, &b.designation, &b.unit, &b.qty, &b.pu, &b.vat, &b.ht, &b.ttc,
                             &b.cumulative_advancement}) {
        ASSERT_TRUE(text->has_value());
        EXPECT_EQ(**text, "");
    }
}

TEST(Sections, ColumnsOverrideItemAndTotalTexts) {
    std::vector<kinds::LinesTableColumn> columns(5);
    columns[0].key = "quantity";
    columns[0].format = "number";
    columns[0].decimals = 2;
    columns[1].key = "vat";
    columns[1].format = "percent";
    columns[1].decimals = 1;
    columns[2].key = "amountHT";
    columns[2].format = "auto"; // no override: the later column of the same key decides
    columns[3].key = "amountHT";
    columns[3].format = "number";
    columns[4].key = "unitPrice";
    columns[4].format = "";
    const ColumnIndex index = build_column_index(columns);

    FlatLine line = priced(123456, 130000);
    line.unit_price = 999;
    line.vat = VatRef{0.055};
    const auto sections = build_sections(std::vector{heading("s", "S", 0), line}, &index,
                                         std::vector<SectionNumber>{}, {});
    const LineRenderData& item = sections[0].items[0];
    EXPECT_EQ(item.qty, "0,00"); // the column speaks even without a quantity
    EXPECT_EQ(item.vat, "5.5%");
    EXPECT_EQ(item.ht, "1\u202F235");
    EXPECT_EQ(item.pu, "9,99\u00A0€");
    EXPECT_EQ(item.ttc, "1\u202F300,00\u00A0€");
    EXPECT_EQ(sections[0].amount_ht, "1\u202F235");
    EXPECT_EQ(sections[0].amount_ttc, "1\u202F300,00\u00A0€");
}

TEST(Sections, AdvancementAveragesWeighByTheLinesOfThisCall) {
    FlatLine a = priced(30000, 36000);
    a.adv_previous_percent = 20;
    a.adv_cumulative_percent = 50;
    a.adv_month_amount = 9000;
    FlatLine b = priced(60000, 72000);
    b.adv_cumulative_percent = 25;
    b.adv_month_amount = 15000;
    FlatLine c = priced(10000, 12000);
    c.adv_previous_percent = 90; // without a cumulative percentage: counts for nothing
    std::vector<FlatLine> lines = {heading("s", "S", 0), a, b, c, heading("z", "Z", 0)};
    FlatLine negative = priced(-100, -120);
    negative.adv_cumulative_percent = 10;
    lines.push_back(negative);

    // The subtotal row replaces the totals, never the divisor of the averages.
    const std::vector<SectionSubtotal> subtotals = {{"s", 1e6, 1.2e6}};
    const auto sections = build_sections(lines, nullptr, {}, subtotals);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].amount_ht, "10\u202F000,00\u00A0€");
    EXPECT_EQ(sections[0].month_advancement, "240,00\u00A0€");
    // (20 × 30000) / 100000 = 6; (50 × 30000 + 25 × 60000) / 100000 = 30.
    EXPECT_EQ(sections[0].previous_advancement, "6%");
    EXPECT_EQ(sections[0].cumulative_advancement, "30%");
    // A section whose own HT is not positive shows 0%.
    EXPECT_EQ(sections[1].previous_advancement, "0%");
    EXPECT_EQ(sections[1].cumulative_advancement, "0%");

    FlatLine third = priced(3, 3);
    third.adv_cumulative_percent = 100;
    const auto thirds = build_sections(std::vector{third, priced(6, 6)}, nullptr, {}, {});
    EXPECT_EQ(thirds[0].cumulative_advancement, "33.33%");
}

TEST(Sections, SharedIdsTakeTheFirstNumberAndTheLastClosedTotals) {
    std::vector<FlatLine> lines = {heading("x", "Un", 0), priced(100, 100), heading("x", "Deux", 0),
                                   priced(300, 300)};
    const auto numbers = number_sections(lines);
    const auto subtotals = level_subtotals(lines);
    ASSERT_EQ(subtotals.size(), 1u);
    const auto sections = build_sections(lines, nullptr, numbers, subtotals);
    EXPECT_EQ(sections[0].section, "1 Un");
    EXPECT_EQ(sections[1].section, "1 Deux");
    EXPECT_EQ(sections[0].amount_ht, "3,00\u00A0€");
    EXPECT_EQ(sections[1].amount_ht, "3,00\u00A0€");
}

// A page that starts inside a section keeps that section's level for its first items: a note
// stays as far in from the edge on the sheet after its heading's as on it. A heading of that
// level or above closes the untitled section, a deeper one nests in it.
TEST(Sections, APageThatGoesOnWithASectionKeepsItsLevel) {
    FlatLine note;
    note.type = "text";
    note.label = "Suite";
    const std::vector<FlatLine> lines = {
        note,         priced(10, 12),         heading("d", "Sous-lot", 3),
        priced(5, 6), heading("e", "Lot", 1), priced(1, 1)};
    const auto sections = build_sections(lines, nullptr, {}, {}, 2);
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].section, "");
    EXPECT_EQ(sections[0].level, 2.0);
    EXPECT_EQ(sections[0].items.size(), 2u);
    EXPECT_EQ(sections[1].level, 3.0);
    EXPECT_EQ(sections[2].level, 1.0);
    // Absent, the page's first items stand under no heading, at level 0; a level past the
    // deepest is the deepest.
    EXPECT_EQ(build_sections(lines, nullptr, {}, {})[0].level, 0.0);
    EXPECT_EQ(build_sections(lines, nullptr, {}, {}, 1'000'000)[0].level, 64.0);

    // The level each line stands in: the last heading's before it, its own for a heading.
    EXPECT_EQ(section_levels(lines), (std::vector<std::uint64_t>{0, 0, 3, 3, 1, 1}));
    EXPECT_TRUE(section_levels({}).empty());
}

} // namespace
} // namespace ormelis::donnees
