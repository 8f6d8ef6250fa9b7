/*
 * Tests TemplateElement, which holds either a KnownElement record or the raw JSON value. It holds
 * the record when the object's type tag names a known kind, and otherwise the raw value unchanged.
 * parse_template_element falls back to raw only when no known tag is found; a known tag with
 * malformed members is an error, never a raw element. Lists are read from a value tree or streamed
 * from a TextReader, whose errors carry a line. Other tests pin kind names and indexes, copy and
 * move behaviour, NaNs held as raw values, and round trips that keep unknown kinds and retained
 * members.
 */
#include "kinds/element.hpp"

#include "json/reader.hpp"
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace ormelis::kinds {
namespace {

// Calls value() on the parse result, so every test text here must be valid JSON.
json::Value value_of(const char* text) {
    return json::parse(text).value();
}

TEST(TemplateElement, KnownTypeReadsCommonFieldsAndRetainsEveryOtherMember) {
    // The common members go to named fields. titleStyle uses its four-position array form and
    // visibleWhen its two-position form, [field, condition].
    auto element = parse_template_element(value_of(
        R"({"id":"l1","type":"logo","x":10,"y":12.5,"w":40,"h":20,"maxWidth":30,"zz":{"a":1},
            "label":null,"titleStyle":[9,"bold","333333","left"],"visibleWhen":["a","notZero"]})"));
    ASSERT_TRUE(element.has_value()) << element.error().to_string();
    const KnownElement* known = element->known();
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(known->id, "l1");
    EXPECT_EQ(known->y, 12.5);
    // A null label reads as unset rather than failing.
    EXPECT_FALSE(known->label.has_value());
    ASSERT_TRUE(known->title_style.has_value());
    EXPECT_EQ(known->title_style->font_size, 9.0);
    EXPECT_EQ(known->title_style->align, "left");
    ASSERT_TRUE(known->visible_when.has_value());
    EXPECT_EQ(known->visible_when->condition, "notZero");
    EXPECT_EQ(kind_index(known->kind), KindIndex::Logo);

    // extra keeps every member outside the common fields, in byte order. This includes kind
    // settings such as maxWidth, unknown members such as zz, and the type tag itself.
    std::vector<std::string> retained;
    for (const auto& [key, value] : known->extra)
        retained.push_back(key);
    EXPECT_EQ(retained, (std::vector<std::string>{"maxWidth", "type", "zz"}));
    EXPECT_EQ(element_type_name(*element), "logo");
}

TEST(TemplateElement, AnythingButAKnownTypeStaysRawAndUnchanged) {
    struct Case {
        const char* text;
        const char* type_name;
    };
    // These stay raw: a tag differing only in case, an unknown tag, a non-string or missing tag,
    // and any value that is not an object. A badly typed member such as a string x is not checked
    // on an unknown kind.
    const Case cases[] = {
        {R"({"type":"Logo","id":"a"})", "Logo"},
        {R"({"type":"chart","x":"not a number"})", "chart"},
        {R"({"type":3})", "<untyped>"},
        {R"({"id":"no type"})", "<untyped>"},
        {R"("logo")", "<untyped>"},
        {R"(42)", "<untyped>"},
        {R"(null)", "<untyped>"},
        {R"([{"type":"logo"}])", "<untyped>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        json::Value v = value_of(c.text);
        auto element = parse_template_element(v);
        ASSERT_TRUE(element.has_value());
        EXPECT_FALSE(element->is_known());
        // The raw value equals the input, so nothing is dropped or reshaped.
        EXPECT_EQ(element->raw(), v);
        // element_type_name gives the string tag when there is one, and "<untyped>" otherwise.
        EXPECT_EQ(element_type_name(*element), c.type_name);
    }
}

TEST(TemplateElement, MalformedKnownElementFailsAndNeverFallsBackToRaw) {
    struct Case {
        const char* text;
        json::ErrorKind kind;
        const char* message;
    };
    // Once the tag is known, id and the four numbers are required, and null does not count as a
    // number. titleStyle needs exactly 4 positions and visibleWhen 2. In object form, visibleWhen
    // checks field before condition, so an empty object reports field.
    const Case cases[] = {
        {R"({"type":"logo","id":"a","x":"1","y":0,"w":1,"h":1})", json::ErrorKind::InvalidType,
         "invalid type: string \"1\", expected f64"},
        {R"({"type":"logo","x":0,"y":0,"w":1,"h":1})", json::ErrorKind::MissingField,
         "missing field `id`"},
        {R"({"type":"logo","id":"a","x":0,"y":0,"w":1})", json::ErrorKind::MissingField,
         "missing field `h`"},
        {R"({"type":"logo","id":"a","x":null,"y":0,"w":1,"h":1})", json::ErrorKind::InvalidType,
         "invalid type: null, expected f64"},
        {R"({"type":"text","id":"a","x":0,"y":0,"w":1,"h":1,"pinToBottom":1})",
         json::ErrorKind::InvalidType, "invalid type: integer `1`, expected a boolean"},
        {R"({"type":"text","id":"a","x":0,"y":0,"w":1,"h":1,"titleStyle":[9,"b","c"]})",
         json::ErrorKind::InvalidLength,
         "invalid length 3, expected struct TitleStyle with 4 elements"},
        {R"({"type":"text","id":"a","x":0,"y":0,"w":1,"h":1,"titleStyle":[9,"b","c","d",1]})",
         json::ErrorKind::InvalidLength, "invalid length 5, expected fewer elements in array"},
        {R"({"type":"text","id":"a","x":0,"y":0,"w":1,"h":1,"titleStyle":"big"})",
         json::ErrorKind::InvalidType, "invalid type: string \"big\", expected struct TitleStyle"},
        {R"({"type":"text","id":"a","x":0,"y":0,"w":1,"h":1,"visibleWhen":{"field":"f"}})",
         json::ErrorKind::MissingField, "missing field `condition`"},
        {R"({"type":"text","id":"a","x":0,"y":0,"w":1,"h":1,"visibleWhen":{}})",
         json::ErrorKind::MissingField, "missing field `field`"},
        {R"({"type":"text","id":"a","x":0,"y":0,"w":1,"h":1,"visibleWhen":["f"]})",
         json::ErrorKind::InvalidLength,
         "invalid length 1, expected struct VisibleWhen with 2 elements"},
        {R"({"type":"text","id":"a","x":0,"y":0,"w":1,"h":1,"enabledForTypes":["PRDP",2]})",
         json::ErrorKind::InvalidType, "invalid type: integer `2`, expected a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto element = parse_template_element(value_of(c.text));
        ASSERT_FALSE(element.has_value());
        EXPECT_EQ(element.error().kind, c.kind);
        EXPECT_EQ(element.error().message, c.message);
    }
}

TEST(TemplateElement, ElementsListFromTextAndFromValue) {
    // The first object repeats id, and the streamed reader keeps the last value, as checked below.
    // The list mixes a known element, an unknown kind and a bare number, each a valid entry.
    const char* text = R"([
        {"type":"text","id":"t","x":1,"y":2,"w":3,"h":4,"id":"last"},
        {"type":"chart"},
        7
    ])";
    json::TextReader reader(text);
    auto from_text = read_template_elements_text(reader);
    ASSERT_TRUE(from_text.has_value()) << from_text.error().to_string();
    ASSERT_EQ(from_text->size(), 3u);
    EXPECT_EQ((*from_text)[0].known()->id, "last");
    EXPECT_EQ(kind_index((*from_text)[0].known()->kind), KindIndex::Text);
    EXPECT_EQ(element_type_name((*from_text)[1]), "chart");

    auto from_value = read_template_elements(value_of(text));
    ASSERT_TRUE(from_value.has_value());
    EXPECT_EQ(from_value->size(), 3u);

    // An empty array gives an empty list. A map is refused because the list must be a sequence.
    EXPECT_TRUE(read_template_elements(value_of("[]"))->empty());
    auto object = read_template_elements(value_of("{}"));
    ASSERT_FALSE(object.has_value());
    EXPECT_EQ(object.error().message, "invalid type: map, expected a sequence");
}

TEST(TemplateElement, FailingItemFailsTheListWithTheTextPosition) {
    // The logo object on the second text line lacks x. The first missing member in the x, y, w, h
    // sequence is reported, with a line counted from 1.
    const char* text = "[\n {\"type\":\"logo\",\"id\":\"a\"},\n 1]";
    json::TextReader reader(text);
    auto r = read_template_elements_text(reader);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, "missing field `x`");
    EXPECT_EQ(r.error().line, 2u);
}

TEST(TemplateElement, KindNamesFollowTheEnumerationOrder) {
    EXPECT_EQ(element_kind_name(KindIndex::Text), "text");
    // The test pins the KindIndex value of Text.
    EXPECT_EQ(static_cast<int>(KindIndex::Text), 23);
    EXPECT_EQ(element_kind_name(KindIndex::LinesTable), "linesTable");
    EXPECT_EQ(element_kind_name(KindIndex::InvoiceLinesTable), "invoiceLinesTable");
    EXPECT_EQ(element_kind_name(KindIndex::DoeAttachmentsList), "doeAttachmentsList");
    // Every tag reads as its own kind, and the decision set holds exactly the same tags.
    for (std::size_t i = 0; i < kind_count; ++i) {
        // kind_tags and kind_of_tag must agree position by position.
        auto index = kind_of_tag(kind_tags[i]);
        ASSERT_TRUE(index.has_value());
        EXPECT_EQ(static_cast<std::size_t>(*index), i);
        // The element carries only the common members and the tag, so every kind must accept
        // having all its settings absent.
        std::string text =
            R"({"id":"e","x":0,"y":0,"w":1,"h":1,"type":")" + std::string(kind_tags[i]) + "\"}";
        auto element = parse_template_element(value_of(text.c_str()));
        ASSERT_TRUE(element.has_value()) << kind_tags[i];
        EXPECT_EQ(element_type_name(*element), kind_tags[i]);
    }
    // The test pins two positions of KNOWN_ELEMENT_TYPES, which are not the KindIndex values of
    // the same kinds.
    EXPECT_EQ(KNOWN_ELEMENT_TYPES[44], "text");
    EXPECT_EQ(KNOWN_ELEMENT_TYPES[47], "freeTable");
}

TEST(TemplateElement, CopiesAreComplete) {
    auto element = parse_template_element(
        value_of(R"({"type":"shape","id":"s","x":0,"y":0,"w":1,"h":1,"extraKey":[1]})"));
    ASSERT_TRUE(element.has_value());
    // A copy owns a separate KnownElement record with equal extra members. A known element reports
    // a null raw value.
    TemplateElement copy = *element;
    ASSERT_TRUE(copy.is_known());
    EXPECT_NE(copy.known(), element->known());
    EXPECT_EQ(copy.known()->extra, element->known()->extra);
    EXPECT_TRUE(copy.raw().is_null());

    // Moves hand the record over and leave the raw null behind; assignments replace either form.
    const KnownElement* record = copy.known();
    TemplateElement moved = std::move(copy);
    EXPECT_EQ(moved.known(), record);
    // The moved-from element is left neither known nor holding a value, so it stays usable.
    EXPECT_FALSE(copy.is_known()); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(copy.raw().is_null());
    moved = TemplateElement(json::Value("raw"));
    EXPECT_FALSE(moved.is_known());
    EXPECT_EQ(moved.raw(), "raw");
    // Assigning a known element over a raw one gives an element equal to the source.
    moved = *element;
    EXPECT_EQ(moved, *element);
}

// The slot is one JSON value wide; a known element is a NaN no reading gives, so a NaN held as a
// raw value must stay raw.
TEST(TemplateElement, ARawNanIsNeverTakenForAKnownElement) {
    // Both signs of the quiet NaN and one NaN given by its bits must each stay a raw float.
    for (const double nan :
         {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
          std::bit_cast<double>(std::uint64_t{0xFFF8'0000'0000'1000})}) {
        TemplateElement element{json::Value(nan)};
        EXPECT_FALSE(element.is_known());
        EXPECT_TRUE(element.raw().is_number_float());
        EXPECT_TRUE(std::isnan(element.raw().get<double>()));
        EXPECT_EQ(element_type_name(element), "<untyped>");
    }
}

} // namespace
} // namespace ormelis::kinds

namespace ormelis::kinds {
namespace {

TEST(TemplateElement, RoundTripKeepsUnknownKindsAndRetainedMembers) {
    // The list holds a known pageNumber with an unknown nested member, an unknown kind, and a bare
    // string.
    const char* text = R"([
        {"type":"pageNumber","id":"p","x":10,"y":285,"w":190,"h":6,"format":"{{page.number}}",
         "fontSize":9,"future":{"nested":[1,-2,0.5]}},
        {"type":"hologram","id":"h","anything":[true,null]},
        "just a string"
    ])";
    auto first = read_template_elements(json::parse(text).value());
    ASSERT_TRUE(first.has_value());

    // Through a value tree, and through compact and indented text.
    json::Value as_value = json::to_value(*first);
    // The list is written three ways: as a tree with to_value, and through Codec as compact and
    // indented text.
    std::string compact, indented;
    json::TextWriter c(compact, json::Layout::Compact);
    json::Codec<std::vector<TemplateElement>>::write(c, *first);
    json::TextWriter p(indented, json::Layout::Indented);
    json::Codec<std::vector<TemplateElement>>::write(p, *first);

    // write_compact of the tree is the first text, so writing through a tree and writing text
    // directly are checked against each other.
    for (const std::string& again_text : {json::write_compact(as_value), compact, indented}) {
        SCOPED_TRACE(again_text);
        json::TextReader reader(again_text);
        auto again = read_template_elements_text(reader);
        ASSERT_TRUE(again.has_value()) << again.error().to_string();
        // Each text read back must give the same tree, whatever its layout.
        EXPECT_EQ(json::to_value(*again), as_value);
        ASSERT_TRUE((*again)[0].is_known());
        // fontSize is also a pageNumber setting, but the retained member keeps the unsigned
        // integer 9 through every path.
        EXPECT_EQ((*again)[0].known()->extra.at("fontSize"), 9);
        EXPECT_TRUE((*again)[0].known()->extra.at("fontSize").is_number_unsigned());
        // The unknown hologram kind stays raw with all its members.
        EXPECT_EQ((*again)[1].raw(), (*first)[1].raw());
        EXPECT_EQ((*again)[2].raw(), "just a string");
    }
}

} // namespace
} // namespace ormelis::kinds
