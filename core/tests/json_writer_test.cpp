/*
 * Checks the writing side of the JSON library. It covers how double_text spells doubles, which
 * characters append_string escapes, and how write_compact and write_pretty lay out a parsed tree.
 * It also checks how the two Sink implementations, TextWriter and ValueBuilder, differ when fed
 * the same calls. Finite numbers are parsed back to show that each spelling keeps the exact
 * double, sign of zero included. The builder tests make their begin, key, value and end calls in
 * the nesting order a Sink expects.
 */
#include "json/number_text.hpp"
#include "json/reader.hpp"
#include "json/sink.hpp"
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace ormelis::json {
namespace {

TEST(JsonWriter, WritesDoublesInTheExportNumberFormat) {
    struct Case {
        double value;
        const char* text;
    };
    // The cases mark where the notation switches. 1e15 is still written out as a plain integer
    // with ".0", while 1e16 turns to exponent form with a plus sign. 0.00001 and 0.000015 stay in
    // fixed notation, but 1e-6 uses an exponent with no plus sign. Integral values keep a ".0"
    // suffix so they read back as floats.
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {12.0, "12.0"},
        {190.0, "190.0"},
        {297.0, "297.0"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.2345678901234568e17, "1.2345678901234568e+17"},
        {80.5, "80.5"},
        {12.75, "12.75"},
        {0.5, "0.5"},
        {0.00001, "0.00001"},
        {0.000015, "0.000015"},
        {1e-6, "1e-6"},
        {-2.5e-7, "-2.5e-7"},
        {0.1 + 0.2, "0.30000000000000004"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {123456789012345.6, "123456789012345.6"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(double_text(c.value), c.text);
        // What the writer writes reads back as the same double.
        if (std::isfinite(c.value)) {
            // Non-finite inputs are written as null, which cannot read back as a double, so only
            // finite cases are parsed again.
            auto back = parse(c.text);
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(back->get<double>(), c.value);
            // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is compared separately to
            // catch a lost minus on zero.
            EXPECT_EQ(std::signbit(back->get<double>()), std::signbit(c.value));
        }
    }
}

TEST(JsonWriter, EscapesOnlyQuoteBackslashAndControlCharacters) {
    std::string out;
    append_string(out, "a\"b\\c\td\x01\x1f/é€\b\f\n\r");
    EXPECT_EQ(out, "\"a\\\"b\\\\c\\td\\u0001\\u001f/é€\\b\\f\\n\\r\"");
}

TEST(JsonWriter, LaysOutIndentedAndCompactText) {
    Value v = parse(R"({"b":{"width":0.5,"sides":{}},"a":[1,-2,[],"x"],"c":null})").value();
    // Object keys come out in byte order (a, b, c, then sides before width), whatever order the
    // input gave. The integers 1 and -2 print without ".0", unlike the written doubles.
    EXPECT_EQ(write_compact(v), R"({"a":[1,-2,[],"x"],"b":{"sides":{},"width":0.5},"c":null})");
    EXPECT_EQ(write_pretty(v), "{\n"
                               "  \"a\": [\n"
                               "    1,\n"
                               "    -2,\n"
                               "    [],\n"
                               "    \"x\"\n"
                               "  ],\n"
                               "  \"b\": {\n"
                               "    \"sides\": {},\n"
                               "    \"width\": 0.5\n"
                               "  },\n"
                               "  \"c\": null\n"
                               "}");
    // Empty containers stay on one line, with no inner newline or indent.
    EXPECT_EQ(write_pretty(Value::object()), "{}");
    EXPECT_EQ(write_pretty(Value::array()), "[]");
}

TEST(JsonWriter, TextKeepsRepeatedKeysWhileTheTreeKeepsTheLast) {
    // The same call sequence drives both sinks. It sends a key with a typed double, then the same
    // key again with an unsigned integer Value.
    auto write_twice = [](Sink& sink) {
        sink.begin_object();
        sink.key("fontSize");
        sink.number(9.0);
        sink.key("fontSize");
        sink.value(Value(9u));
        sink.end_object();
    };
    std::string text;
    TextWriter writer(text, Layout::Compact);
    write_twice(writer);
    // The text writer emits each key as it arrives, so the duplicate survives in the text, and
    // number(9.0) keeps its ".0".
    EXPECT_EQ(text, R"({"fontSize":9.0,"fontSize":9})");

    ValueBuilder builder;
    write_twice(builder);
    Value v = builder.take();
    // The tree holds one member for the repeated key, and the later unsigned value replaces the
    // earlier double.
    EXPECT_EQ(v.size(), 1u);
    EXPECT_TRUE(v["fontSize"].is_number_unsigned());
}

TEST(JsonWriter, NonFiniteTypedNumberBecomesNullInTheTree) {
    ValueBuilder builder;
    builder.begin_array();
    builder.number(std::numeric_limits<double>::quiet_NaN());
    builder.number(2.0);
    builder.end_array();
    // The NaN given to number is stored as null in the tree, while 2.0 stays a double, as the
    // compact text shows.
    EXPECT_EQ(write_compact(builder.take()), "[null,2.0]");
}

} // namespace
} // namespace ormelis::json
