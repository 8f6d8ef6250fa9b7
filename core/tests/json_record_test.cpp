/*
 * Tests the mapping that reads and writes plain structs as JSON through a RecordDesc for each
 * type. Four small records declare their fields with field, field_or_default, flatten and
 * record_with_extra; they are read with from_text and from_value and written with write_record and
 * to_value. Most cases are read both from text and from the parsed tree, and both roads must fail
 * or succeed alike. Only text errors carry a position, and only text reading can refuse a member
 * given twice, because the tree already keeps just the last value. A record accepts an object or,
 * where its descriptor allows, an array of field values in declared order.
 */
#include "json/record.hpp"
#include <gtest/gtest.h>
#include <limits>

namespace ormelis::json {
namespace {

// Small records exercising every kind of field the mapping knows.
struct Sides {
    std::optional<bool> top;
    std::optional<double> width;
    static const RecordDesc& json_record();
};

// The declared order name, label, order, tags, sides is also the item order of the array form, so
// that form expects five items.
struct Page {
    std::string name;
    std::optional<std::string> label;
    double order = 0;
    std::vector<std::string> tags;
    std::optional<Sides> sides;
    static const RecordDesc& json_record();
};

// Has no array form. Members other than key, width and the flattened border's top and width are
// kept in extra.
struct Column {
    std::string key;
    std::optional<double> width;
    Sides border;
    Extra extra;
    static const RecordDesc& json_record();
};

// Fixed-width integers, so reading checks each member's range against its own type.
struct Counts {
    std::uint32_t page = 0;
    std::int64_t delta = 0;
    static const RecordDesc& json_record();
};

const RecordDesc& Sides::json_record() {
    static constexpr FieldDesc fields[] = {field<&Sides::top>("top"),
                                           field<&Sides::width>("width")};
    static constexpr RecordDesc desc{"Sides", fields, ArrayForm::Yes};
    return desc;
}

// order and tags use field_or_default, so an absent member keeps the struct default. name has none
// and is required. label and sides are optionals that may be absent or null.
const RecordDesc& Page::json_record() {
    static constexpr FieldDesc fields[] = {field<&Page::name>("name"), field<&Page::label>("label"),
                                           field_or_default<&Page::order>("order"),
                                           field_or_default<&Page::tags>("tags"),
                                           field<&Page::sides>("sides")};
    static constexpr RecordDesc desc{"Page", fields, ArrayForm::Yes};
    return desc;
}

// flatten reads Sides' top and width as Column's own members; record_with_extra sends every other
// member to extra.
const RecordDesc& Column::json_record() {
    static constexpr FieldDesc fields[] = {
        field<&Column::key>("key"), field<&Column::width>("width"), flatten<&Column::border>()};
    static constexpr RecordDesc desc = record_with_extra<&Column::extra>("Column", fields);
    return desc;
}

const RecordDesc& Counts::json_record() {
    static constexpr FieldDesc fields[] = {field_or_default<&Counts::page>("page"),
                                           field_or_default<&Counts::delta>("delta")};
    static constexpr RecordDesc desc{"Counts", fields, ArrayForm::Yes};
    return desc;
}

// Every case is read twice: from the text, and from the value tree of the same text.
template <class T>
std::pair<Result<T>, Result<T>> read_both(const std::string& text) {
    // A parse failure of the text becomes the tree result too, so for malformed text both halves
    // carry the same error.
    auto from_tree = parse(text);
    Result<T> tree = from_tree ? from_value<T>(*from_tree) : std::unexpected(from_tree.error());
    return {from_text<T>(text), std::move(tree)};
}

struct Failure {
    const char* text;
    ErrorKind kind;
    const char* quoted; // the part of the message the mapping itself decides
};

// field_or_default fills only an absent member, so a null for order or tags is a type error. A
// short array is accepted only when every missing trailing item has a default. Page's last field,
// sides, is a plain optional, so every Page array shorter than five fails, and so does a one-item
// Sides array. A long array is reported as too many items, not against the field count.
TEST(JsonRecord, FailuresNameTheRecordOrTheFieldFromTextAndTree) {
    const Failure cases[] = {
        {R"({"label":"x"})", ErrorKind::MissingField, "missing field `name`"},
        {R"({"name":3})", ErrorKind::InvalidType, "invalid type: integer `3`, expected a string"},
        {R"({"name":"a","order":null})", ErrorKind::InvalidType,
         "invalid type: null, expected f64"},
        {R"({"name":"a","order":"1"})", ErrorKind::InvalidType,
         "invalid type: string \"1\", expected f64"},
        {R"({"name":"a","tags":null})", ErrorKind::InvalidType,
         "invalid type: null, expected a sequence"},
        {R"({"name":"a","tags":[1]})", ErrorKind::InvalidType,
         "invalid type: integer `1`, expected a string"},
        {R"({"name":"a","sides":{"top":1}})", ErrorKind::InvalidType,
         "invalid type: integer `1`, expected a boolean"},
        {R"({"name":"a","sides":"x"})", ErrorKind::InvalidType,
         "invalid type: string \"x\", expected struct Sides"},
        {R"("page")", ErrorKind::InvalidType,
         "invalid type: string \"page\", expected struct Page"},
        {R"(null)", ErrorKind::InvalidType, "invalid type: null, expected struct Page"},
        {R"(["a",null])", ErrorKind::InvalidLength,
         "invalid length 2, expected struct Page with 5 elements"},
        {R"([])", ErrorKind::InvalidLength,
         "invalid length 0, expected struct Page with 5 elements"},
        {R"(["a",null,1,[],null,7,8])", ErrorKind::InvalidLength,
         "invalid length 7, expected fewer elements in array"},
        {R"({"name":"a","sides":[true]})", ErrorKind::InvalidLength,
         "invalid length 1, expected struct Sides with 2 elements"},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.text);
        auto [text, tree] = read_both<Page>(c.text);
        for (const auto* r : {&text, &tree}) {
            ASSERT_FALSE(r->has_value());
            EXPECT_EQ(r->error().kind, c.kind);
            EXPECT_EQ(r->error().message, c.quoted);
        }
        EXPECT_TRUE(text.error().has_position());
        EXPECT_FALSE(tree.error().has_position());
    }
}

struct Placed {
    const char* text;
    const char* message;
    std::size_t line, column;
};

// Errors name the offending value at its first character (a missing member at the object's
// closing brace, a short array at its closing bracket, a long one at its first item too many),
// and a fault of the text at the offending character; lines and columns count from 1. A value
// that ends its line is named on that line, not on the next one.
TEST(JsonRecord, ErrorsNameTheLineAndColumnOfTheOffendingValue) {
    const Placed cases[] = {
        // A value at the end of its line.
        {"{\n  \"name\": 3\n}", "invalid type: integer `3`, expected a string", 2, 11},
        {"{\n  \"name\": \"a\",\n  \"order\": \"x\"\n}", "invalid type: string \"x\", expected f64",
         3, 12},
        {"{\n  \"name\": \"a\",\n  \"sides\": \"x\"\n}",
         "invalid type: string \"x\", expected struct Sides", 3, 12},
        {"{\n  \"name\": \"a\",\n  \"tags\": {\n    \"x\": 1\n  }\n}",
         "invalid type: map, expected a sequence", 3, 11},
        // The last member of a nested object.
        {"{\n  \"name\": \"a\",\n  \"sides\": {\n    \"width\": 1,\n    \"top\": 1\n  }\n}",
         "invalid type: integer `1`, expected a boolean", 5, 12},
        // A missing member: the closing brace of the object that lacks it.
        {"{\n  \"label\": \"x\"\n}", "missing field `name`", 3, 1},
        {"  {\n    \"order\": 2\n  }\n", "missing field `name`", 3, 3},
        // Nested arrays.
        {"{\n  \"name\": \"a\",\n  \"tags\": [\n    \"x\",\n    2\n  ]\n}",
         "invalid type: integer `2`, expected a string", 5, 5},
        {"{\n  \"name\": \"a\",\n  \"sides\": [\n    true\n  ]\n}",
         "invalid length 1, expected struct Sides with 2 elements", 5, 3},
        {"[\n  \"a\",\n  null,\n  1,\n  [],\n  null,\n  [\n    7\n  ],\n  8\n]",
         "invalid length 7, expected fewer elements in array", 7, 3},
        {"[\n  [\"a\"]\n]", "invalid type: sequence, expected a string", 2, 3},
        // A member given twice: its second value.
        {"{\n  \"name\": \"a\",\n  \"name\": \"b\"\n}", "duplicate field `name`", 3, 11},
        // Faults of the text: the character, or the end of the text.
        {"{\n  \"name\": \"a\"\n  \"order\": 1\n}", "expected `,` or `}`", 3, 3},
        {"{\n  \"name\": \"a\",\n", "EOF while parsing an object", 3, 1},
        {"{\n  \"name\": \"\\u12\"\n}", "invalid escape", 2, 16},
        {"{\n  \"name\": \"\\ud800x\"\n}", "lone leading surrogate in hex escape", 2, 12},
        {"{\n  \"name\": \"a\",\n  \"order\": 1e999\n}", "number out of range", 3, 12},
    };
    for (const Placed& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = from_text<Page>(c.text);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message, c.message);
        EXPECT_EQ(r.error().line, c.line);
        EXPECT_EQ(r.error().column, c.column);
    }
    // page is a u32, so -1 is a value error rather than a type error, placed at the minus sign.
    auto counts = from_text<Counts>("{\n  \"delta\": 0,\n  \"page\": -1\n}");
    ASSERT_FALSE(counts.has_value());
    EXPECT_EQ(counts.error().to_string(),
              "invalid value: integer `-1`, expected u32 at line 3 column 11");
}

// The object form takes members in any order and ignores unknown ones such as z, since Page keeps
// no extra; null empties an optional. The array form takes items by position, and the nested Sides
// may use either form in either case.
TEST(JsonRecord, ReadsObjectAndArrayFormsAlike) {
    for (const char* text :
         {R"({"order":2,"name":"n","tags":["a"],"label":null,"sides":[true,1.5],"z":{}})",
          R"(["n",null,2,["a"],{"top":true,"width":1.5}])"}) {
        SCOPED_TRACE(text);
        auto [a, b] = read_both<Page>(text);
        for (const auto* r : {&a, &b}) {
            ASSERT_TRUE(r->has_value()) << r->error().to_string();
            EXPECT_EQ((*r)->name, "n");
            EXPECT_FALSE((*r)->label.has_value());
            EXPECT_EQ((*r)->order, 2.0);
            EXPECT_EQ((*r)->tags, std::vector<std::string>{"a"});
            ASSERT_TRUE((*r)->sides.has_value());
            EXPECT_EQ((*r)->sides->top, true);
            EXPECT_EQ((*r)->sides->width, 1.5);
        }
    }
}

// [7] fills page and leaves delta at 0, because the only missing trailing item has a default; {}
// leaves both at their defaults.
TEST(JsonRecord, DefaultsFillAbsentFieldsAndTrailingArrayItems) {
    auto [a, b] = read_both<Counts>("[7]");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->page, 7u);
    EXPECT_EQ(a->delta, 0);
    auto empty = from_text<Counts>("{}");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->page, 0u);
}

// Any floating literal is a type error for an integer member, even 1.0. An integer outside the
// target's range is a value error instead, while the bounds themselves, 2^32-1 and -2^63, read.
TEST(JsonRecord, StrictIntegers) {
    const Failure cases[] = {
        {R"({"page":1.5})", ErrorKind::InvalidType,
         "invalid type: floating point `1.5`, expected u32"},
        {R"({"page":1.0})", ErrorKind::InvalidType,
         "invalid type: floating point `1.0`, expected u32"},
        {R"({"page":-1})", ErrorKind::InvalidValue, "invalid value: integer `-1`, expected u32"},
        {R"({"page":4294967296})", ErrorKind::InvalidValue,
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"delta":9223372036854775808})", ErrorKind::InvalidValue,
         "invalid value: integer `9223372036854775808`, expected i64"},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.text);
        auto [text, tree] = read_both<Counts>(c.text);
        for (const auto* r : {&text, &tree}) {
            ASSERT_FALSE(r->has_value());
            EXPECT_EQ(r->error().kind, c.kind);
            EXPECT_EQ(r->error().message, c.quoted);
        }
    }
    auto ok = from_text<Counts>(R"({"page":4294967295,"delta":-9223372036854775808})");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->page, 4294967295u);
}

// The tree cannot show a repeated member, so only from_text refuses one.
TEST(JsonRecord, OwnFieldTwiceFailsInTextOnly) {
    auto text = from_text<Page>(R"({"name":"a","name":"b"})");
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().kind, ErrorKind::DuplicateField);
    EXPECT_EQ(text.error().message, "duplicate field `name`");

    // A retained member given twice keeps the later value.
    auto column = from_text<Column>(R"({"key":"k","x":1,"x":2})");
    ASSERT_TRUE(column.has_value());
    EXPECT_EQ(column->extra.at("x"), 2);
    // A flattened field is still the record's own field.
    auto twice = from_text<Column>(R"({"key":"k","top":true,"top":false})");
    ASSERT_FALSE(twice.has_value());
    EXPECT_EQ(twice.error().kind, ErrorKind::DuplicateField);
}

// Writing gives the record's own fields in declared order, with the flattened top in place, and
// then the retained members in key order: alpha comes before zeta although zeta was read first.
// width was read into a double and is written 3.0; the absent border.width is left out.
TEST(JsonRecord, RetainsUnnamedMembersAndWritesThemLast) {
    auto column = from_text<Column>(R"({"zeta":[1],"key":"k","top":false,"alpha":null,"width":3})");
    ASSERT_TRUE(column.has_value());
    EXPECT_EQ(column->border.top, false);
    EXPECT_EQ(column->extra.size(), 2u);
    EXPECT_TRUE(column->extra.at("alpha").is_null());

    std::string text;
    TextWriter writer(text, Layout::Compact);
    write_record(writer, Column::json_record(), &*column);
    EXPECT_EQ(text, R"({"key":"k","width":3.0,"top":false,"alpha":null,"zeta":[1]})");

    // Read back, it is the same record.
    auto again = from_text<Column>(text);
    ASSERT_TRUE(again.has_value());
    // Comparing value trees checks the round trip independently of text layout.
    EXPECT_EQ(to_value(*again), to_value(*column));
}

// The same calls give different results by sink. The ValueBuilder tree holds keys in key order,
// and a repeated key keeps its later value: the integer order from extra replaces the 3.0 written
// by write_map_entry. TextWriter writes every entry in call order, duplicates included. Infinity
// is written as null by both.
TEST(JsonRecord, EntryWritersReplaceInATreeAndRepeatInText) {
    auto write = [](Sink& sink) {
        sink.begin_object();
        write_type_tag(sink, "field");
        write_map_entry(sink, "order", 3);
        write_map_entry(sink, "lineLength", std::numeric_limits<double>::infinity());
        write_extra_fields(sink, Extra{{"order", 3}, {"note", nullptr}});
        sink.end_object();
    };
    ValueBuilder builder;
    write(builder);
    EXPECT_EQ(write_compact(builder.take()),
              R"({"lineLength":null,"note":null,"order":3,"type":"field"})");
    std::string text;
    TextWriter writer(text, Layout::Compact);
    write(writer);
    EXPECT_EQ(text, R"({"type":"field","order":3.0,"lineLength":null,"note":null,"order":3})");
}

// A record built with record_with_extra refuses an array as a type mismatch, before any length
// check.
TEST(JsonRecord, ArrayFormIsRefusedForRecordsThatRetainMembers) {
    auto r = from_text<Column>(R"(["k"])");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, "invalid type: sequence, expected struct Column");
}

} // namespace
} // namespace ormelis::json
