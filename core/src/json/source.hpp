#pragma once

#include "json/error.hpp"
#include "json/value.hpp"
#include <cstdint>
#include <optional>
#include <string>

namespace ormelis::json {

enum class Token : std::uint8_t { Null, Bool, Number, String, Array, Object };

// A JSON number as read, its kind kept apart: non-negative integer, negative integer, double.
struct Number {
    enum class Kind : std::uint8_t { Unsigned, Signed, Float };
    Kind kind = Kind::Unsigned;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0.0;

    double as_double() const;
    Value to_value() const;
};

// One pull interface over JSON text and over a value tree, so that every record is described once
// and read from both. The reader is positioned before a value; reading that value moves past it.
// Errors made through a source carry the text position when there is one.
class Source {
public:
    virtual ~Source() = default;

    [[nodiscard]] virtual Result<Token> peek() = 0;

    // Objects: begin_object, then next_key until it gives nothing; each key is followed by its
    // value.
    [[nodiscard]] virtual Result<void> begin_object() = 0;
    [[nodiscard]] virtual Result<std::optional<std::string>> next_key() = 0;
    // Arrays: begin_array, then next_item until false; each true is followed by an item.
    [[nodiscard]] virtual Result<void> begin_array() = 0;
    [[nodiscard]] virtual Result<bool> next_item() = 0;

    [[nodiscard]] virtual Result<std::string> read_string() = 0;
    [[nodiscard]] virtual Result<Number> read_number() = 0;
    [[nodiscard]] virtual Result<bool> read_bool() = 0;
    [[nodiscard]] virtual Result<void> read_null() = 0;
    // The whole value at the position, as a tree; a member repeated in an object keeps its last
    // value. Both walk with an explicit stack: depth never costs native stack.
    [[nodiscard]] virtual Result<Value> read_value();
    [[nodiscard]] virtual Result<void> skip();

    // Places, for errors about a value read earlier than the current position: an object that
    // lacks a member is named at its closing brace, a value of the wrong kind at its first
    // character. A text gives offsets into itself; a tree has no places.
    using Place = std::size_t;
    // Where the next value, key or bracket starts, past white space.
    virtual Place place() const { return 0; }
    // Gives the error the line and column of `at` when it has no position yet.
    virtual Error locate_at(Error error, Place /*at*/) const { return error; }
    // Gives the error the position of what comes next when it has none.
    Error locate(Error error) const { return locate_at(std::move(error), place()); }

    // Consumes the value at the position and describes it for an invalid-type error.
    [[nodiscard]] Result<Unexpected> consume_unexpected();
    // Consumes the value and fails with "invalid type: <what was there>, expected <expected>".
    Error fail_invalid_type(std::string_view expected);
};

// Describes a value of the tree the way the reader's errors do.
Unexpected describe(const Value& value);

} // namespace ormelis::json
