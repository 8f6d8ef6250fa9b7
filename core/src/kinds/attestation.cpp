/*
 * Gives each attestation item its field description, and reads and writes AttestationItem, a
 * variant chosen by its "type" tag. Codec read first takes the whole value as a tree.
 * read_attestation_item then finds the tag, either as the "type" member of an object or as the
 * first element of an array, and maps it to an alternative index. It replays the tree through a
 * ValueSource into that alternative's record. Writing always produces an object with the tag
 * first, and each description is a function-local static constexpr built once and returned by
 * reference.
 */
#include "kinds/attestation.hpp"

#include "try.hpp"

#include <array>

namespace ormelis::kinds {

using json::field;
using json::field_or_default;

const json::RecordDesc& AttestationCheckboxOption::json_record() {
    static constexpr json::FieldDesc fields[] = {
        field<&AttestationCheckboxOption::id>("id"),
        field_or_default<&AttestationCheckboxOption::label>("label"),
    };
    static constexpr json::RecordDesc desc{"AttestationCheckboxOption", fields,
                                           json::ArrayForm::Yes};
    return desc;
}

// Heading, paragraph and footnote share their shape but stay distinct variants.
#define ORMELIS_ATTESTATION_HTML_ITEM(Type)                                                        \
    const json::RecordDesc& Type::json_record() {                                                  \
        static constexpr json::FieldDesc fields[] = {                                              \
            field_or_default<&Type::id>("id"),                                                     \
            field_or_default<&Type::order>("order"),                                               \
            field_or_default<&Type::html>("html"),                                                 \
        };                                                                                         \
        static constexpr json::RecordDesc desc{#Type, fields, json::ArrayForm::Yes};               \
        return desc;                                                                               \
    }

// Each expansion yields a descriptor named by the stringified type, with the array form on, which
// the tagged-array path in read_attestation_item needs.
ORMELIS_ATTESTATION_HTML_ITEM(AttestationHeading)
ORMELIS_ATTESTATION_HTML_ITEM(AttestationParagraph)
ORMELIS_ATTESTATION_HTML_ITEM(AttestationFootnote)

const json::RecordDesc& AttestationField::json_record() {
    static constexpr json::FieldDesc fields[] = {
        field_or_default<&AttestationField::id>("id"),
        field_or_default<&AttestationField::order>("order"),
        field_or_default<&AttestationField::label>("label"),
        field_or_default<&AttestationField::line_length>("lineLength"),
    };
    static constexpr json::RecordDesc desc{"AttestationField", fields, json::ArrayForm::Yes};
    return desc;
}

const json::RecordDesc& AttestationCheckboxGroup::json_record() {
    // options is a list of AttestationCheckboxOption, each read with that record's own
    // description.
    static constexpr json::FieldDesc fields[] = {
        field_or_default<&AttestationCheckboxGroup::id>("id"),
        field_or_default<&AttestationCheckboxGroup::order>("order"),
        field_or_default<&AttestationCheckboxGroup::intro>("intro"),
        field_or_default<&AttestationCheckboxGroup::options>("options"),
        field_or_default<&AttestationCheckboxGroup::layout>("layout"),
    };
    static constexpr json::RecordDesc desc{"AttestationCheckboxGroup", fields,
                                           json::ArrayForm::Yes};
    return desc;
}

const json::RecordDesc& AttestationSignatureLine::json_record() {
    static constexpr json::FieldDesc fields[] = {
        field_or_default<&AttestationSignatureLine::id>("id"),
        field_or_default<&AttestationSignatureLine::order>("order"),
        field_or_default<&AttestationSignatureLine::label>("label"),
        field_or_default<&AttestationSignatureLine::show_date>("showDate"),
    };
    static constexpr json::RecordDesc desc{"AttestationSignatureLine", fields,
                                           json::ArrayForm::Yes};
    return desc;
}

namespace {

// Position in this table is the alternative index, so it must follow the order of AttestationItem.
// The spellings must also match each struct's tag, which writing uses instead of this table.
constexpr std::array<std::string_view, 6> tags = {"heading",       "paragraph",     "field",
                                                  "checkboxGroup", "signatureLine", "footnote"};

// The variant named by a tag value; the reader's errors for anything else.
[[nodiscard]] json::Result<std::size_t> variant_of(const json::Value& tag) {
    // A tag such as 3 or null fails here, before any field is read, described the way the reader
    // describes values.
    if (!tag.is_string())
        return std::unexpected(json::invalid_type(json::describe(tag), "variant identifier"));
    const auto& text = tag.get_ref<const std::string&>();
    std::size_t index = 0;
    // Exact, case-sensitive linear search; "field" stops with index 2, "Field" matches nothing.
    for (std::string_view t : tags) {
        if (t == text)
            return index;
        ++index;
    }
    // Any other name fails, and the error is given the accepted tags.
    return std::unexpected(json::unknown_variant(text, tags));
}

// Reads alternative I. With consumed 0 the source stands before a whole object. Otherwise it is
// inside an array with that many elements already taken, and reading resumes at the next one.
template <std::size_t I>
[[nodiscard]] json::Result<AttestationItem> read_variant(json::Source& source,
                                                         std::size_t consumed) {
    using T = std::variant_alternative_t<I, AttestationItem>;
    // Starts from the struct's defaults, so members the input lacks keep them.
    T item{};
    if (consumed == 0)
        TRY(json::read_record(source, T::json_record(), &item));
    else
        TRY(json::read_record_items(source, T::json_record(), &item, consumed));
    return AttestationItem(std::in_place_index<I>, std::move(item));
}

template <std::size_t... I>
[[nodiscard]] json::Result<AttestationItem> read_variant(std::size_t index, json::Source& source,
                                                         std::size_t consumed,
                                                         std::index_sequence<I...>) {
    using Reader = json::Result<AttestationItem> (*)(json::Source&, std::size_t);
    // One reader per alternative, built at compile time. index is not range-checked here: it
    // relies on variant_of returning only positions in tags, which has as many entries as
    // AttestationItem.
    static constexpr Reader readers[] = {&read_variant<I>...};
    return readers[index](source, consumed);
}

[[nodiscard]] json::Result<AttestationItem> read_variant(std::size_t index, json::Source& source,
                                                         std::size_t consumed) {
    return read_variant(index, source, consumed,
                        std::make_index_sequence<std::variant_size_v<AttestationItem>>{});
}

} // namespace

// Takes the tree by value; only objects and arrays can carry a tag.
json::Result<AttestationItem> read_attestation_item(json::Value value) {
    if (value.is_object()) {
        auto type = value.find("type");
        if (type == value.end())
            return std::unexpected(json::missing_field("type"));
        std::size_t index = TRY(variant_of(*type));
        // The tag itself is not a field of any variant: it is skipped with the other strangers.
        json::ValueSource source(value);
        return read_variant(index, source, 0);
    }
    if (value.is_array()) {
        // An empty array has no first element to act as tag, so it is reported as a missing
        // "type".
        if (value.empty())
            return std::unexpected(json::missing_field("type"));
        std::size_t index = TRY(variant_of(value.front()));
        json::ValueSource source(value);
        // Opens the array, steps onto the tag element and discards it, so reading continues at the
        // second element with one consumed. next_item's result needs no test because the array is
        // known to be non-empty.
        TRY(source.begin_array());
        TRY(source.next_item());
        TRY(source.skip());
        return read_variant(index, source, 1);
    }
    // Strings, numbers, booleans and null cannot hold a tag.
    return std::unexpected(
        json::invalid_type(json::describe(value), "internally tagged enum AttestationItem"));
}

// Writes the object form only, even for items read from arrays. The tag comes from T::tag and
// precedes the fields.
void write_attestation_item(json::Sink& sink, const AttestationItem& item) {
    std::visit(
        [&sink](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            sink.begin_object();
            json::write_type_tag(sink, T::tag);
            json::write_record_fields(sink, T::json_record(), &v);
            sink.end_object();
        },
        item);
}

} // namespace ormelis::kinds

namespace ormelis::json {

Result<void> Codec<kinds::AttestationItem>::read(Source& s, kinds::AttestationItem& out) {
    // Read whole first, then decided: an error inside is named at the start of the whole.
    const Source::Place at = s.place();
    // Syntax errors in the text leave here through TRY with their own position. Errors from the
    // tree pass below carry none until locate_at adds the start.
    Value value = TRY(s.read_value());
    auto item = kinds::read_attestation_item(std::move(value));
    if (!item)
        return std::unexpected(s.locate_at(std::move(item).error(), at));
    out = std::move(*item);
    return {};
}

} // namespace ormelis::json
