#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace ormelis::json {

enum class ErrorKind : std::uint8_t {
    Syntax,         // malformed text
    Eof,            // the text ended inside a value
    Depth,          // more than 128 nested arrays and objects
    InvalidType,    // a value of the wrong JSON kind
    InvalidValue,   // the right kind, out of the accepted range
    InvalidLength,  // an array form with too few or too many items
    MissingField,   // a required member absent
    DuplicateField, // a record's own member given twice in one object of a text
    UnknownVariant, // a tag that names no variant
    Trailing,       // something other than white space after the value
    Custom,
};

// A reading error: its kind, the message in the reader's wording, and the position in the text
// (line and column from 1) when it came from text; 0 when it came from a value tree.
struct Error {
    ErrorKind kind = ErrorKind::Custom;
    std::string message;
    std::size_t line = 0;
    std::size_t column = 0;

    bool has_position() const { return line != 0; }
    // "message at line L column C", or the message alone when there is no position.
    std::string to_string() const;
};

template <class T>
using Result = std::expected<T, Error>;

// What a reader found where it expected something else, in the reader's wording:
// `integer `5``, `floating point `1.5``, `string "a"`, `boolean `true``, `null`, `sequence`, `map`.
struct Unexpected {
    std::string text;
};

Error invalid_type(const Unexpected& found, std::string_view expected);
Error invalid_value(const Unexpected& found, std::string_view expected);
Error invalid_length(std::size_t length, std::string_view expected);
Error missing_field(std::string_view field);
Error duplicate_field(std::string_view field);
Error unknown_variant(std::string_view variant, std::span<const std::string_view> expected);
Error custom_error(std::string message);

} // namespace ormelis::json
