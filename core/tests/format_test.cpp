/*
 * Checks the number formatters against tables of inputs and expected texts. The formatters covered
 * are the script-style text of js_number_to_string, the French grouped text of format_number_fr
 * and its fixed variant, euros from cents, plain point-decimal fixed text, and
 * format_column_value, which chooses among them by format word, unit and decimal count. French
 * expectations go through the fr helper, so "_" and "~" in a table stand for the narrow and plain
 * no-break spaces. One randomized test cross-checks the French digits against the script digits
 * over many values and their floating-point neighbours. SCOPED_TRACE names each failing row by its
 * expected text.
 */
#include "essai_texte.hpp"
#include "format.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

namespace ormelis::donnees {
namespace {

using essai::fr;

// Infinities and NaN are ordinary table inputs; every formatter is expected to spell them out
// instead of producing digits.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The table pins the script rules. Each number gets the shortest digits that read back to the same
// double. Plain notation runs from 1e-6 up to below 1e21, with exponent form and an explicit sign
// outside that range, and both zeros are written 0. For example, 9007199254740993.0 is not
// representable and rounds to 2^53, so the text is 9007199254740992.
TEST(Format, JsNumberToStringFollowsTheScriptRules) {
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {25, "25"},
        {0.1 + 0.2, "0.30000000000000004"},
        {35.0 / 210 * 100, "16.666666666666664"},
        {1234567.891, "1234567.891"},
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e21, "1e+21"},
        {1.5e21, "1.5e+21"},
        {-1e21, "-1e+21"},
        {0.000001, "0.000001"},
        {0.0000001, "1e-7"},
        {1.23e-7, "1.23e-7"},
        {-1.5, "-1.5"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {9007199254740993.0, "9007199254740992"},
        {1e100, "1e+100"},
        {nan, "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(js_number_to_string(c.x), c.text);
    }
}

// format_number_fr(x, min, max) keeps between min and max fraction digits and rounds half away
// from zero on the shortest decimal digits rather than on the binary value. For example, 1.005 is
// stored just below 1.005, yet its shortest digits are 1.005, so two places give 1,01. Trailing
// zeros beyond min are dropped (1.996 over 0..2 gives 2). A negative value rounding to zero keeps
// its sign (-0.004 gives -0,00), but -0.0 itself does not.
TEST(Format, FrenchNumbersRoundHalfUpOnTheShortestDigits) {
    const struct {
        double x;
        unsigned min, max;
        const char* text;
    } cases[] = {
        {1234567.891, 0, 0, "1_234_568"},
        {1234567.891, 1, 1, "1_234_567,9"},
        {1234567.891, 2, 2, "1_234_567,89"},
        {1234567.891, 3, 3, "1_234_567,891"},
        {1234567.891, 0, 3, "1_234_567,891"},
        {0.5, 0, 0, "1"},
        {0.5, 0, 3, "0,5"},
        {-0.5, 0, 0, "-1"},
        {-0.004, 2, 2, "-0,00"},
        {-0.004, 0, 2, "-0"},
        {-0.0, 2, 2, "0,00"},
        {9.995, 2, 2, "10,00"},
        {999.999, 2, 2, "1_000,00"},
        {99999.5, 0, 0, "100_000"},
        {1.005, 2, 2, "1,01"},
        {0.125, 0, 2, "0,13"},
        {1.996, 0, 2, "2"},
        {1.2, 2, 2, "1,20"},
        {2, 0, 3, "2"},
        {0.0001, 0, 3, "0"},
        {-1234.5, 2, 2, "-1_234,50"},
        {123, 0, 0, "123"},
        {1234, 0, 0, "1_234"},
        // Only the first dropped digit decides.
        {0.1449, 0, 2, "0,14"},
        // Outside the plain range of the script text, the digits are still laid out in full.
        {1e21, 0, 0, "1_000_000_000_000_000_000_000"},
        {1.5e21, 2, 2, "1_500_000_000_000_000_000_000,00"},
        {-1e21, 0, 3, "-1_000_000_000_000_000_000_000"},
        {1e-7, 0, 3, "0"},
        {-1e-7, 2, 2, "-0,00"},
        {1.23e-7, 0, 9, "0,000000123"},
        {9.6e-7, 0, 6, "0,000001"},
        {5e-324, 0, 3, "0"},
        {nan, 2, 2, "NaN"},
        {inf, 2, 2, "∞"},
        {-inf, 0, 0, "-∞"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_number_fr(c.x, c.min, c.max), fr(c.text));
    }
    EXPECT_EQ(format_number_fixed_fr(1234.5, 1), fr("1_234,5"));
    // The largest finite double has 309 integer digits; grouping by three makes 103 groups and so
    // 102 separators, each counted by its UTF-8 byte length, which lets the length be checked
    // without spelling out the digits.
    EXPECT_EQ(format_number_fr(1.7976931348623157e308, 0, 0).size(),
              309 + 102 * std::string_view("\u202F").size());
}

// Amounts with few decimals take a shortcut to their digits; whatever road a value takes, with
// room for every fraction digit the French text must carry the script text's digits.
TEST(Format, FrenchDigitsAgreeWithTheScriptDigits) {
    // The fixed seed makes every run draw the same values. Even iterations build short decimals, a
    // whole number divided by a power of ten up to 10^6; odd iterations draw arbitrary doubles
    // within ±1e6.
    std::mt19937_64 random(20240531);
    std::uniform_int_distribution<std::int64_t> cents(-1'000'000'000'000'000,
                                                      1'000'000'000'000'000);
    std::uniform_int_distribution<int> scale(0, 6);
    std::uniform_real_distribution<double> any(-1e6, 1e6);
    // Turns French text back into script text: each three-byte narrow no-break space is skipped (i
    // += 2 plus the loop's ++i), and the decimal comma becomes a point.
    auto plain = [](std::string text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 3, "\u202F") == 0)
                i += 2;
            else
                out += text[i] == ',' ? '.' : text[i];
        }
        return out;
    };
    // Forty places leave room for every fraction digit of these values, so no rounding happens and
    // the digits must match exactly; ASSERT stops the loop at the first mismatch.
    for (int i = 0; i < 100000; ++i) {
        const double x = i % 2 == 0
                             ? static_cast<double>(cents(random)) / std::pow(10.0, scale(random))
                             : any(random);
        // Zero is skipped because its neighbours are the smallest denormals, which the script
        // writes in exponent form (5e-324) while forty French places round them to 0.
        if (x == 0.0)
            continue;
        // A neighbour of a short decimal scales to the same whole number, yet has long digits.
        for (double y : {x, std::nextafter(x, inf), std::nextafter(x, -inf)})
            ASSERT_EQ(plain(format_number_fr(y, 0, 40)), js_number_to_string(y)) << y;
    }
}

// format_euros_from_cents always writes two places, followed by a no-break space and the euro
// sign. Sub-cent amounts still round and keep their sign (-0.4 cents gives -0,00 €). At 1e23 cents
// the euro amount comes out as a double below 1e21, whose shortest digits give the run of nines.
TEST(Format, EurosAndPlainFixed) {
    const struct {
        double cents;
        const char* text;
    } euros[] = {
        {123456, "1_234,56~€"},
        {0, "0,00~€"},
        {-5, "-0,05~€"},
        {12345678901, "123_456_789,01~€"},
        {0.4, "0,00~€"},
        {-0.4, "-0,00~€"},
        {1e23, "999_999_999_999_999_900_000,00~€"},
        {nan, "NaN~€"},
    };
    for (const auto& c : euros) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_euros_from_cents(c.cents), fr(c.text));
    }

    // format_plain_fixed writes exactly n places with a point and no grouping. It rounds on the
    // shortest digits (5.5 at 0 places gives 6) and keeps the full digits at 1e21, where the
    // script text would switch to exponent form.
    const struct {
        double x;
        unsigned n;
        const char* text;
    } plain[] = {
        {20, 0, "20"},        {5.5, 0, "6"},
        {5.5, 1, "5.5"},      {1234.5678, 3, "1234.568"},
        {0.1, 2, "0.10"},     {1234567.891, 2, "1234567.89"},
        {-0.004, 2, "-0.00"}, {1e21, 0, "1000000000000000000000"},
    };
    for (const auto& c : plain) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_plain_fixed(c.x, c.n), c.text);
    }
}

// The format word is compared exactly. currency gives euros, from cents for Centimes and otherwise
// from the value itself, with two places only when there is a fraction (1234 gives 1 234 €).
// number defaults to no places and text to two. percent writes point text with a % sign, dropping
// trailing zeros (1.005 at two places gives 1%), and a negative count rounds to tens (1230%). Any
// other word or none falls back by unit: Percent to percent text, Centimes to euros, and Count to
// French text with up to three places.
TEST(Format, ColumnValueByFormatWordAndUnit) {
    const std::optional<double> none;
    const struct {
        double x;
        Unit unit;
        std::optional<std::string_view> format;
        std::optional<double> decimals;
        const char* text;
    } cases[] = {
        {123456, Unit::Centimes, "currency", none, "1_234,56~€"},
        {1234.5, Unit::Count, "currency", none, "1_234,50~€"},
        {1234, Unit::Count, "currency", none, "1_234~€"},
        {-1234.5, Unit::Count, "currency", none, "-1_234,50~€"},
        {1234.5678, Unit::Count, "number", none, "1_235"},
        {1234.5678, Unit::Count, "number", 2, "1_234,57"},
        {1234.5678, Unit::Count, "text", none, "1_234,57"},
        {1234.5678, Unit::Count, "text", 1, "1_234,6"},
        {20, Unit::Percent, "percent", none, "20%"},
        {5.5, Unit::Percent, "percent", none, "5.5%"},
        {12.3456, Unit::Percent, "percent", 1, "12.3%"},
        {-12.345, Unit::Count, "percent", none, "-12.34%"},
        {1.005, Unit::Count, "percent", 2, "1%"},
        {1234.5678, Unit::Count, "percent", -1, "1230%"},
        {12.3456, Unit::Percent, "other", none, "12.35%"},
        {12.3456, Unit::Percent, std::nullopt, none, "12.35%"},
        {123456, Unit::Centimes, "number", none, "1_235"},
        {123456, Unit::Centimes, "percent", none, "1234.56%"},
        {123456, Unit::Centimes, "other", none, "1_234,56~€"},
        {1234.5678, Unit::Count, "other", none, "1_234,568"},
        {1234.5678, Unit::Count, "auto", none, "1_234,568"},
        // Words are compared exactly.
        {1234.5678, Unit::Count, "Number", none, "1_234,568"},
        // Decimals are truncated toward zero.
        {1234.5678, Unit::Count, "number", 2.7, "1_234,57"},
        {1234.5678, Unit::Count, "number", -0.5, "1_235"},
        {1234.5678, Unit::Count, "number", nan, "1_235"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_column_value(c.x, c.unit, c.format, c.decimals), fr(c.text));
    }
}

// A template's decimals are outside data: a negative or huge count must neither wrap into a
// giant digit count nor make every percentage "NaN%".
TEST(Format, ColumnDecimalsAreBounded) {
    // Counts for number and text stop at twenty places (1e9, 2^32 and infinity all give twenty),
    // and any negative count gives none. percent honours counts down to -3 (1000%); -4 and below
    // round everything to 0%, and a huge count keeps the full shortest digits.
    const struct {
        std::string_view format;
        double decimals;
        const char* text;
    } cases[] = {
        {"number", -3, "1_235"},
        {"number", 1e9, "1_234,56780000000000000000"},
        {"number", 4294967296.0, "1_234,56780000000000000000"},
        {"number", inf, "1_234,56780000000000000000"},
        {"number", -inf, "1_235"},
        {"text", -1, "1_235"},
        {"text", 21, "1_234,56780000000000000000"},
        {"percent", 1e9, "1234.5678%"},
        {"percent", -1e9, "0%"},
        {"percent", -4, "0%"},
        {"percent", -3, "1000%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_column_value(1234.5678, Unit::Count, c.format, c.decimals), fr(c.text));
    }
}

} // namespace
} // namespace ormelis::donnees
