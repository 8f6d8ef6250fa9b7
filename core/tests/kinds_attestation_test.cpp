/*
 * Tests reading and writing of attestation items. read_attestation_item accepts an internally
 * tagged object or a positional array, fills absent members with defaults, and reports failures
 * with an ErrorKind and a fixed message. write_attestation_item sends an item to any Sink, here a
 * ValueBuilder. Round trips read, write, read the written tree again and write once more, and both
 * writes must match. Members a variant does not own, such as a label on a paragraph or a color on
 * a field, do not appear in the written item.
 */
#include "kinds/attestation.hpp"

#include "json/reader.hpp"
#include <gtest/gtest.h>
#include <limits>

namespace ormelis::kinds {
namespace {

// Calls value() on the parse result, so each test text must be valid JSON.
json::Value value_of(const char* text) {
    return json::parse(text).value();
}

// Writes into a fresh ValueBuilder so that tests compare trees, or compact text made from them.
json::Value written(const AttestationItem& item) {
    json::ValueBuilder builder;
    write_attestation_item(builder, item);
    return builder.take();
}

TEST(AttestationItem, ReadsObjectAndArrayFormsWithDefaults) {
    struct Case {
        const char* text;
        const char* written; // the item written back, keys in byte order
    };
    // Defaults are an empty string for text members, 0.0 for order and an empty options list.
    // Integer inputs such as order 2 and lineLength 80 come back as 2.0 and 80.0. The array form
    // of a field takes type, id, order, label and lineLength in that order. A checkbox option may
    // be an [id, label] pair or an object, and a missing label becomes "".
    const Case cases[] = {
        {R"({"type":"heading"})", R"({"html":"","id":"","order":0.0,"type":"heading"})"},
        {R"({"type":"field","id":"a","order":2,"label":"Tél :","lineLength":80,"color":"red"})",
         R"({"id":"a","label":"Tél :","lineLength":80.0,"order":2.0,"type":"field"})"},
        {R"({"type":"paragraph","label":"x"})",
         R"({"html":"","id":"","order":0.0,"type":"paragraph"})"},
        {R"({"type":"checkboxGroup"})",
         R"({"id":"","intro":"","layout":"","options":[],"order":0.0,"type":"checkboxGroup"})"},
        {R"({"type":"checkboxGroup","options":[["owner","propriétaire"],{"id":"t"}],"order":3.5})",
         R"({"id":"","intro":"","layout":"","options":[{"id":"owner","label":"propriétaire"},{"id":"t","label":""}],"order":3.5,"type":"checkboxGroup"})"},
        {R"({"type":"signatureLine","label":"Date :","showDate":true})",
         R"({"id":"","label":"Date :","order":0.0,"showDate":true,"type":"signatureLine"})"},
        {R"(["field","a",3,"Tél :",80])",
         R"({"id":"a","label":"Tél :","lineLength":80.0,"order":3.0,"type":"field"})"},
        {R"(["footnote"])", R"({"html":"","id":"","order":0.0,"type":"footnote"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto item = read_attestation_item(value_of(c.text));
        // The streamed error text shows only when the read fails, to say why the case did not
        // parse.
        ASSERT_TRUE(item.has_value()) << item.error().to_string();
        json::Value out = written(*item);
        EXPECT_EQ(json::write_compact(out), c.written);
        // What is written reads back as the same item.
        auto again = read_attestation_item(out);
        ASSERT_TRUE(again.has_value());
        // Writing the item read from the written tree must give that tree again, so reading and
        // writing agree beyond the first parse.
        EXPECT_EQ(written(*again), out);
    }
}

TEST(AttestationItem, RefusesWhatIsNotAnItem) {
    struct Case {
        const char* text;
        json::ErrorKind kind;
        const char* message;
    };
    // Messages follow the pattern "invalid type: <found>, expected <wanted>". The tag is case
    // sensitive, so Heading is unknown. A non-object, non-array item fails against the tagged enum
    // itself. Too few array elements names the struct and its count, and too many reports the
    // length with "expected fewer elements". An empty array fails as a missing type, since the tag
    // is its first position.
    const Case cases[] = {
        {R"({"type":"Heading"})", json::ErrorKind::UnknownVariant,
         "unknown variant `Heading`, expected one of `heading`, `paragraph`, `field`, "
         "`checkboxGroup`, `signatureLine`, `footnote`"},
        {R"({"id":"a"})", json::ErrorKind::MissingField, "missing field `type`"},
        {R"({"type":3})", json::ErrorKind::InvalidType,
         "invalid type: integer `3`, expected variant identifier"},
        {R"("heading")", json::ErrorKind::InvalidType,
         "invalid type: string \"heading\", expected internally tagged enum AttestationItem"},
        {"42", json::ErrorKind::InvalidType,
         "invalid type: integer `42`, expected internally tagged enum AttestationItem"},
        {"true", json::ErrorKind::InvalidType,
         "invalid type: boolean `true`, expected internally tagged enum AttestationItem"},
        {"null", json::ErrorKind::InvalidType,
         "invalid type: null, expected internally tagged enum AttestationItem"},
        {R"({"type":"paragraph","order":"1"})", json::ErrorKind::InvalidType,
         "invalid type: string \"1\", expected f64"},
        {R"({"type":"paragraph","html":null})", json::ErrorKind::InvalidType,
         "invalid type: null, expected a string"},
        {R"({"type":"signatureLine","showDate":1})", json::ErrorKind::InvalidType,
         "invalid type: integer `1`, expected a boolean"},
        {R"({"type":"checkboxGroup","options":null})", json::ErrorKind::InvalidType,
         "invalid type: null, expected a sequence"},
        {R"({"type":"checkboxGroup","options":[{"label":"propriétaire"}]})",
         json::ErrorKind::MissingField, "missing field `id`"},
        {R"({"type":"checkboxGroup","options":[[]]})", json::ErrorKind::InvalidLength,
         "invalid length 0, expected struct AttestationCheckboxOption with 2 elements"},
        {R"({"type":"checkboxGroup","options":[["a","b","c"]]})", json::ErrorKind::InvalidLength,
         "invalid length 3, expected fewer elements in array"},
        {R"({"type":"checkboxGroup","options":["a"]})", json::ErrorKind::InvalidType,
         "invalid type: string \"a\", expected struct AttestationCheckboxOption"},
        {R"(["field","a",3,"Tél :",80,1])", json::ErrorKind::InvalidLength,
         "invalid length 6, expected fewer elements in array"},
        {"[]", json::ErrorKind::MissingField, "missing field `type`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto item = read_attestation_item(value_of(c.text));
        ASSERT_FALSE(item.has_value());
        EXPECT_EQ(item.error().kind, c.kind);
        EXPECT_EQ(item.error().message, c.message);
    }
}

TEST(AttestationItem, WritesEveryFieldAndNullForNonFiniteNumbers) {
    // The infinite lineLength is written as null. Order 1 is written as 1.0, since order is stored
    // as a double.
    AttestationField field{"f", 1, "Nom :", std::numeric_limits<double>::infinity()};
    EXPECT_EQ(json::write_compact(written(field)),
              R"({"id":"f","label":"Nom :","lineLength":null,"order":1.0,"type":"field"})");
    AttestationSignatureLine line{"s", 0, "Signature :", false};
    // A false showDate is present in the written tree with the value false.
    EXPECT_EQ(written(line)["showDate"], false);
}

} // namespace
} // namespace ormelis::kinds
