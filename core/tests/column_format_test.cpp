/*
 * Tests how column settings of the lines table override a default text. build_column_index keys
 * the columns, then format_by_column, format_cents_by_column and CentsByColumn look a key up and
 * either return the fallback or format by that column's format and decimals.
 */
#include "column_format.hpp"
#include "kinds/table_settings.hpp"

#include <gtest/gtest.h>

namespace ormelis::donnees {
namespace {

kinds::LinesTableColumn column(std::optional<std::string> key, std::optional<std::string> format,
                               std::optional<double> decimals = std::nullopt) {
    kinds::LinesTableColumn c;
    c.key = std::move(key);
    c.format = std::move(format);
    c.decimals = decimals;
    return c;
}

TEST(ColumnFormat, OnlyASetFormatOtherThanAutoOverrides) {
    const std::vector<kinds::LinesTableColumn> columns = {
        column("none", std::nullopt), column("empty", ""),        column("auto", "auto"),
        column("Auto", "Auto"),       column("num", "number", 1), column(std::nullopt, "text"),
        column("num", "currency"),
    };
    const ColumnIndex index = build_column_index(columns);
    const struct {
        const ColumnIndex* index;
        std::string_view key;
        const char* text;
    } cases[] = {
        {nullptr, "num", "défaut"},
        {&index, "missing", "défaut"},
        {&index, "none", "défaut"},
        {&index, "empty", "défaut"},
        {&index, "auto", "défaut"},
        // Not "auto" byte for byte: the fallback row of the unit.
        {&index, "Auto", "1\u202F234,568"},
        // The last column of a key wins; a column without a key sits under the empty key.
        {&index, "num", "1\u202F234,57\u00A0€"},
        {&index, "", "1\u202F234,57"},
    };
    // With no index every key falls back; so does a key whose column has no format, an empty one
    // or exactly "auto".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(format_by_column(c.index, c.key, Unit::Count, 1234.5678, "défaut"), c.text);
    }
    // Cents use the same lookup: a column without an override still prints 123456 cents as euros
    // with the sign, while the text column under the empty key drops it.
    EXPECT_EQ(format_cents_by_column(&index, "none", 123456), "1\u202F234,56\u00A0€");
    EXPECT_EQ(format_cents_by_column(&index, "", 123456), "1\u202F234,56");
    const CentsByColumn cents(&index);
    // -5 cents gives -0,05 €, and a repeated call gives the same text.
    EXPECT_EQ(cents("auto", -5), "-0,05\u00A0€");
    EXPECT_EQ(cents("auto", -5), cents("auto", -5));
}

} // namespace
} // namespace ormelis::donnees
