/*
 * Feeds the JSON reader malformed and well-formed texts and checks what parse returns. For
 * failures it checks the error kind, message, line and column. For successes it checks the node
 * type chosen for each number, decoded string escapes, which value of a repeated member survives,
 * and the nesting limit. Results are checked by writing them back with write_compact, which also
 * fixes how floats print: 12.0 keeps its point and -0 stays -0.0.
 */
#include "json/reader.hpp"
#include "json/sink.hpp"
#include <gtest/gtest.h>
#include <string>

namespace ormelis::json {
namespace {

struct BadText {
    const char* text;
    ErrorKind kind;
    const char* message;
    std::size_t line, column;
};

// The position is the offending character's (from 1), or the end of the text: the column after
// its last character.
TEST(JsonReader, RefusesMalformedTextWithKindMessageAndPosition) {
    // Some faults are not placed at the next character. An out-of-range number and a wrong word
    // are placed at their first character (1e400 and nul x at column 1). A bad surrogate escape is
    // placed at its backslash, an unknown escape letter at the letter itself, and invalid UTF-8 at
    // its first byte. A word cut off by the end of the text (tru) is an EOF, not a syntax fault.
    const BadText cases[] = {
        {"", ErrorKind::Eof, "EOF while parsing a value", 1, 1},
        {"[1,2", ErrorKind::Eof, "EOF while parsing a list", 1, 5},
        {"{\"a\":1", ErrorKind::Eof, "EOF while parsing an object", 1, 7},
        {"\"abc", ErrorKind::Eof, "EOF while parsing a string", 1, 5},
        {"[1,]", ErrorKind::Syntax, "trailing comma", 1, 4},
        {"{\"a\":1,}", ErrorKind::Syntax, "trailing comma", 1, 8},
        {"[1 2]", ErrorKind::Syntax, "expected `,` or `]`", 1, 4},
        {"{\"a\" 1}", ErrorKind::Syntax, "expected `:`", 1, 6},
        {"{1:2}", ErrorKind::Syntax, "key must be a string", 1, 2},
        {"{\"a\":1 \"b\":2}", ErrorKind::Syntax, "expected `,` or `}`", 1, 8},
        {"01", ErrorKind::Syntax, "invalid number", 1, 2},
        {"1.", ErrorKind::Syntax, "invalid number", 1, 3},
        {"-", ErrorKind::Eof, "EOF while parsing a value", 1, 2},
        {"1e", ErrorKind::Syntax, "invalid number", 1, 3},
        {"1e400", ErrorKind::Syntax, "number out of range", 1, 1},
        {"tru", ErrorKind::Eof, "EOF while parsing a value", 1, 4},
        {"nul x", ErrorKind::Syntax, "expected ident", 1, 1},
        {"\"a\\q\"", ErrorKind::Syntax, "invalid escape", 1, 4},
        {"\"\\ud800\"", ErrorKind::Syntax, "lone leading surrogate in hex escape", 1, 2},
        {"\"\\udc00\"", ErrorKind::Syntax, "invalid unicode code point", 1, 2},
        // Four digits are wanted; a character that is none is a fault, wherever the text ends.
        {"[\"\\u1\"]", ErrorKind::Syntax, "invalid escape", 1, 6},
        {"\"\\u1", ErrorKind::Eof, "EOF while parsing a string", 1, 5},
        {"\"a\tb\"", ErrorKind::Syntax,
         "control character (\\u0000-\\u001F) found while parsing a string", 1, 3},
        {"\"\xC3\x28\"", ErrorKind::Syntax, "invalid unicode code point", 1, 2},
        {"\"\xED\xA0\x80\"", ErrorKind::Syntax, "invalid unicode code point", 1, 2},
        {"\"\xC0\xAF\"", ErrorKind::Syntax, "invalid unicode code point", 1, 2},
        {"{}\n  x", ErrorKind::Trailing, "trailing characters", 2, 3},
        {"[\n1,\n?]", ErrorKind::Syntax, "expected value", 3, 1},
    };
    for (const BadText& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = parse(c.text);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().message, c.message);
        EXPECT_EQ(r.error().line, c.line);
        EXPECT_EQ(r.error().column, c.column);
    }
}

// Non-negative integers up to 2^64-1 become number_unsigned and negative ones down to -2^63 become
// number_integer. Anything one past either limit, any fraction or exponent, and -0 become
// number_float, printed in exponent form when large. Exponents too small underflow to a signed
// zero instead of failing.
TEST(JsonReader, KeepsTheThreeNumberKindsApart) {
    struct Case {
        const char* text;
        Value::value_t type;
        const char* written;
    };
    const Case cases[] = {
        {"0", Value::value_t::number_unsigned, "0"},
        {"18446744073709551615", Value::value_t::number_unsigned, "18446744073709551615"},
        {"18446744073709551616", Value::value_t::number_float, "1.8446744073709552e+19"},
        {"-9223372036854775808", Value::value_t::number_integer, "-9223372036854775808"},
        {"-9223372036854775809", Value::value_t::number_float, "-9.223372036854776e+18"},
        {"-3", Value::value_t::number_integer, "-3"},
        {"-0", Value::value_t::number_float, "-0.0"},
        {"12.0", Value::value_t::number_float, "12.0"},
        {"1E2", Value::value_t::number_float, "100.0"},
        {"1e-400", Value::value_t::number_float, "0.0"},
        {"-1e-400", Value::value_t::number_float, "-0.0"},
        {"0.1", Value::value_t::number_float, "0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = parse(c.text);
        ASSERT_TRUE(r.has_value()) << r.error().to_string();
        EXPECT_EQ(r->type(), c.type);
        EXPECT_EQ(write_compact(*r), c.written);
    }
}

TEST(JsonReader, DecodesEscapesAndKeepsUtf8) {
    auto r = parse(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00€")");
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    EXPECT_EQ(r->get<std::string>(), "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xAC");
}

// A repeated key is not an error for parse: the later value replaces the earlier one in the tree.
TEST(JsonReader, RepeatedMemberKeepsItsLastValueInTheTree) {
    auto r = parse(R"({"a":1,"b":[true,null],"a":{"c":"d"}})");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(write_compact(*r), R"({"a":{"c":"d"},"b":[true,null]})");
}

// 128 nested arrays parse, and one more fails with a Depth error at column 129, the bracket that
// crosses the limit. The error is the same however deep the text goes. Unclosed objects reach the
// same limit before the text runs out, so the error is Depth rather than EOF.
TEST(JsonReader, NestingBeyond128LevelsFailsWithoutRecursing) {
    std::string ok(128, '[');
    ok += std::string(128, ']');
    EXPECT_TRUE(parse(ok).has_value());

    for (std::size_t depth : {129u, 10000u, 1000000u}) {
        std::string deep(depth, '[');
        deep += std::string(depth, ']');
        auto r = parse(deep);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, ErrorKind::Depth);
        EXPECT_EQ(r.error().message, "recursion limit exceeded");
        EXPECT_EQ(r.error().column, 129u);
    }
    std::string objects;
    for (int i = 0; i < 10000; ++i)
        objects += "{\"a\":";
    EXPECT_EQ(parse(objects).error().kind, ErrorKind::Depth);
}

TEST(JsonReader, ErrorTextCarriesThePosition) {
    auto r = parse("{\n  \"a\": tx\n}");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().to_string(), "expected ident at line 2 column 8");
}

} // namespace
} // namespace ormelis::json
