/*
 * Reads and writes records described at run time by a RecordDesc. Its FieldDesc entries each give
 * a key, a presence rule and read and write callbacks that work on an untyped record pointer. A
 * flattened field splices another record's fields into the same JSON object. Every other field
 * owns one seen-bit, numbered depth-first, and find_field and first_missing count in the same
 * order so that their bit numbers agree. A record is read from an object, from an array in field
 * order when the description allows it, or from an already-read member table. Writing emits fields
 * in the same order, followed by retained extra members.
 */
#include "json/record.hpp"

#include "try.hpp"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <fmt/format.h>
#include <optional>
#include <vector>

namespace ormelis::json {

namespace {

// Records never have more fields than this, flattened ones included.
constexpr std::size_t max_fields = 128;

// A located field: its description, the record or flattened inner record that holds it, and its
// seen-bit number.
struct Slot {
    const FieldDesc* field = nullptr;
    void* target = nullptr;
    std::size_t index = 0;
};

// Finds the field named `key`, looking into flattened records; `index` counts fields in expansion
// order so that every field has one seen-bit.
bool find_field(const RecordDesc& desc, void* record, std::string_view key, std::size_t& index,
                Slot& out) {
    // index goes on counting across recursive calls. For fields a, flat{b, c}, d this gives a=0,
    // b=1, c=2, d=3. When keys repeat, the first match in field order wins.
    for (const FieldDesc& f : desc.fields) {
        if (f.presence == Presence::Flatten) {
            if (find_field(f.flattened(), f.inner(record), key, index, out))
                return true;
            continue;
        }
        if (f.key == key) {
            out = {&f, record, index};
            return true;
        }
        ++index;
    }
    return false;
}

// Whether `key` names a field of the record itself, not of a record flattened into it.
bool is_own_key(const RecordDesc& desc, std::string_view key) {
    return std::ranges::any_of(desc.fields, [key](const FieldDesc& f) {
        return f.presence != Presence::Flatten && f.key == key;
    });
}

// The first required field, in field order, that was not seen.
const FieldDesc* first_missing(const RecordDesc& desc, const std::bitset<max_fields>& seen,
                               std::size_t& index) {
    // Only fields marked Required are reported. Any other presence may go unseen.
    for (const FieldDesc& f : desc.fields) {
        if (f.presence == Presence::Flatten) {
            if (const FieldDesc* m = first_missing(f.flattened(), seen, index))
                return m;
            continue;
        }
        if (f.presence == Presence::Required && !seen[index])
            return &f;
        ++index;
    }
    return nullptr;
}

std::string struct_name(const RecordDesc& desc) {
    return fmt::format("struct {}", desc.name);
}

// Reads an object member by member. A known key fills its field and sets its bit. An unknown key
// is kept in the record's Extra table when desc.extra gives one, and is skipped otherwise.
// Required fields are checked only after the closing brace.
[[nodiscard]] Result<void> read_object(Source& s, const RecordDesc& desc, void* out) {
    TRY(s.begin_object());
    std::bitset<max_fields> seen;
    Extra* extra = desc.extra ? desc.extra(out) : nullptr;
    Source::Place end = 0;
    for (;;) {
        // The closing brace, once no key comes: where a missing member is reported.
        end = s.place();
        auto key = TRY(s.next_key());
        if (!key)
            break;
        std::size_t index = 0;
        Slot slot;
        if (find_field(desc, out, *key, index, slot)) {
            // Named at the repeated member's value, which comes next.
            if (seen[slot.index])
                return std::unexpected(s.locate(duplicate_field(*key)));
            seen[slot.index] = true;
            // The field reads into slot.target, which for a flattened field is the inner record
            // rather than out.
            TRY(slot.field->read(s, slot.target));
        } else if (extra) {
            // A retained member given twice keeps its later value.
            (*extra)[std::move(*key)] = TRY(s.read_value());
        } else {
            TRY(s.skip());
        }
    }
    // Bit numbering restarts at 0 so that it matches the numbering used by find_field.
    std::size_t index = 0;
    if (const FieldDesc* missing = first_missing(desc, seen, index))
        return std::unexpected(s.locate_at(missing_field(missing->key), end));
    return {};
}

[[nodiscard]] Result<void> read_array(Source& s, const RecordDesc& desc, void* out) {
    TRY(s.begin_array());
    return read_record_items(s, desc, out, 0);
}

} // namespace

Result<void> read_record(Source& s, const RecordDesc& desc, void* out) {
    // An array reads as a record only when the description allows array form. Every other token,
    // including an array without that form, is an invalid type named "struct" followed by the
    // record's name.
    Token token = TRY(s.peek());
    if (token == Token::Object)
        return read_object(s, desc, out);
    if (token == Token::Array && desc.array_form == ArrayForm::Yes)
        return read_array(s, desc, out);
    return std::unexpected(s.fail_invalid_type(struct_name(desc)));
}

// Fills the fields in order from array items. consumed counts items that the caller read before
// this call, and it is added only to the length reported for a long array. For a record named P
// with three Required fields, "[1]" gives "invalid length 1, expected struct P with 3 elements",
// placed at the closing bracket.
Result<void> read_record_items(Source& s, const RecordDesc& desc, void* out, std::size_t consumed) {
    const std::size_t count = desc.fields.size();
    const std::string expected = fmt::format("struct {} with {} elements", desc.name, count);
    std::size_t read = 0;
    bool ended = false;
    for (const FieldDesc& f : desc.fields) {
        // The closing bracket, when the array ends here: where a short array is reported.
        const Source::Place end = s.place();
        // Once the array has ended, next_item is not called again, because it already popped the
        // array's frame.
        if (!ended && !TRY(s.next_item()))
            ended = true;
        if (ended) {
            // Trailing fields with a default may be left out; any other missing item is a fault.
            if (f.presence != Presence::Default)
                return std::unexpected(s.locate_at(invalid_length(read, expected), end));
            continue;
        }
        TRY(f.read(s, out));
        ++read;
    }
    if (ended)
        return {};
    std::size_t length = consumed + count;
    // A long array is reported at its first item too many.
    std::optional<Source::Place> extra_item;
    // Surplus items are skipped so that the full length can be reported. Five items against three
    // fields give "invalid length 5, expected fewer elements in array", placed at the fourth item.
    while (TRY(s.next_item())) {
        if (!extra_item)
            extra_item = s.place();
        TRY(s.skip());
        ++length;
    }
    if (extra_item)
        return std::unexpected(
            s.locate_at(invalid_length(length, "fewer elements in array"), *extra_item));
    return {};
}

// Fills a record from a member table that has already been read. Keys that match no field are
// ignored. Values are read through a ValueSource over the value tree, so errors from here have no
// line or column.
Result<void> read_record_members(const Extra& members, const RecordDesc& desc, void* out) {
    std::bitset<max_fields> seen;
    // The record's own keys first, then those of its flattened records (a table's style), so that
    // of two faulty members the record's own is the one reported.
    for (const bool own : {true, false}) {
        for (const auto& [key, value] : members) {
            if (is_own_key(desc, key) != own)
                continue;
            std::size_t index = 0;
            Slot slot;
            if (!find_field(desc, out, key, index, slot))
                continue;
            seen[slot.index] = true;
            ValueSource source(value);
            TRY(slot.field->read(source, slot.target));
        }
    }
    std::size_t index = 0;
    if (const FieldDesc* missing = first_missing(desc, seen, index))
        return std::unexpected(missing_field(missing->key));
    return {};
}

void write_record_fields(Sink& sink, const RecordDesc& desc, const void* record) {
    for (const FieldDesc& f : desc.fields) {
        if (f.presence == Presence::Flatten) {
            write_record_fields(sink, f.flattened(), f.inner_const(record));
            continue;
        }
        // An absent field is left out of the output, except a Nullable one, which is written as
        // null.
        if (!f.present(record)) {
            if (f.presence == Presence::Nullable) {
                sink.key(f.key);
                sink.null();
            }
            continue;
        }
        sink.key(f.key);
        f.write(sink, record);
    }
    // Retained extra members come after all described fields, so they are written last.
    if (desc.extra_const)
        write_extra_fields(sink, *desc.extra_const(record));
}

namespace {

// Does not stop at the first match: a later match replaces an earlier one, so a retained extra
// member with the same key wins over a described field. A present field's value is produced by
// writing it into a ValueBuilder.
void find_record_member(const RecordDesc& desc, const void* record, std::string_view key,
                        std::optional<Value>& found) {
    for (const FieldDesc& f : desc.fields) {
        if (f.presence == Presence::Flatten) {
            find_record_member(f.flattened(), f.inner_const(record), key, found);
            continue;
        }
        if (f.key != key)
            continue;
        if (f.present(record)) {
            ValueBuilder builder;
            f.write(builder, record);
            found = builder.take();
        } else if (f.presence == Presence::Nullable) {
            found = Value(nullptr);
        }
    }
    if (desc.extra_const) {
        const Extra& extra = *desc.extra_const(record);
        if (auto it = extra.find(std::string(key)); it != extra.end())
            found = it->second;
    }
}

} // namespace

// Gives no value when the key is unknown, or when the field is absent and not Nullable.
std::optional<Value> record_member(const RecordDesc& desc, const void* record,
                                   std::string_view key) {
    std::optional<Value> found;
    find_record_member(desc, record, key, found);
    return found;
}

void write_type_tag(Sink& sink, std::string_view name) {
    sink.key("type");
    sink.string(name);
}

void write_map_entry(Sink& sink, std::string_view key, double number) {
    sink.key(key);
    sink.number(number);
}

void write_extra_fields(Sink& sink, const Extra& extra) {
    for (const auto& [key, value] : extra) {
        sink.key(key);
        sink.value(value);
    }
}

void write_record(Sink& sink, const RecordDesc& desc, const void* record) {
    sink.begin_object();
    write_record_fields(sink, desc, record);
    sink.end_object();
}

// Every number kind is accepted and converted by as_double, so the integer 5 reads as 5.0.
Result<void> Codec<double>::read(Source& s, double& out) {
    if (TRY(s.peek()) != Token::Number)
        return std::unexpected(s.fail_invalid_type("f64"));
    out = TRY(s.read_number()).as_double();
    return {};
}

Result<void> Codec<bool>::read(Source& s, bool& out) {
    if (TRY(s.peek()) != Token::Bool)
        return std::unexpected(s.fail_invalid_type("a boolean"));
    out = TRY(s.read_bool());
    return {};
}

Result<std::uint64_t> read_unsigned(Source& s, std::uint64_t max, std::string_view expected) {
    if (TRY(s.peek()) != Token::Number)
        return std::unexpected(s.fail_invalid_type(expected));
    // The position is taken before the read, so a range error points at the number's first
    // character.
    const Source::Place at = s.place();
    Number n = TRY(s.read_number());
    // With max 255, "300" gives an invalid value "integer `300`". Any negative integer is out of
    // range. A fraction, and also "-0", which reads as a Float, gives an invalid type described
    // through describe.
    switch (n.kind) {
    case Number::Kind::Unsigned:
        if (n.u <= max)
            return n.u;
        return std::unexpected(
            s.locate_at(invalid_value({fmt::format("integer `{}`", n.u)}, expected), at));
    case Number::Kind::Signed:
        return std::unexpected(
            s.locate_at(invalid_value({fmt::format("integer `{}`", n.i)}, expected), at));
    case Number::Kind::Float:
        break;
    }
    return std::unexpected(s.locate_at(invalid_type(describe(Value(n.f)), expected), at));
}

// Non-negative integers arrive as Unsigned and are compared with max only. Negative integers
// arrive as Signed and are checked against both bounds. Floats are an invalid type, as in
// read_unsigned.
Result<std::int64_t> read_signed(Source& s, std::int64_t min, std::int64_t max,
                                 std::string_view expected) {
    if (TRY(s.peek()) != Token::Number)
        return std::unexpected(s.fail_invalid_type(expected));
    const Source::Place at = s.place();
    Number n = TRY(s.read_number());
    switch (n.kind) {
    case Number::Kind::Unsigned:
        if (n.u <= static_cast<std::uint64_t>(max))
            return static_cast<std::int64_t>(n.u);
        return std::unexpected(
            s.locate_at(invalid_value({fmt::format("integer `{}`", n.u)}, expected), at));
    case Number::Kind::Signed:
        if (n.i >= min && n.i <= max)
            return n.i;
        return std::unexpected(
            s.locate_at(invalid_value({fmt::format("integer `{}`", n.i)}, expected), at));
    case Number::Kind::Float:
        break;
    }
    return std::unexpected(s.locate_at(invalid_type(describe(Value(n.f)), expected), at));
}

} // namespace ormelis::json
