/*
 * Builds reading errors: each helper pairs an error kind with a message in the reader's wording,
 * and to_string appends the text position when there is one. The line and column stay zero here;
 * TextReader::locate_at fills them in later, and only for an error that has no position yet.
 */
#include "json/error.hpp"

#include <fmt/format.h>

namespace ormelis::json {

std::string Error::to_string() const {
    if (!has_position())
        return message;
    return fmt::format("{} at line {} column {}", message, line, column);
}

Error invalid_type(const Unexpected& found, std::string_view expected) {
    return {ErrorKind::InvalidType,
            fmt::format("invalid type: {}, expected {}", found.text, expected)};
}

Error invalid_value(const Unexpected& found, std::string_view expected) {
    return {ErrorKind::InvalidValue,
            fmt::format("invalid value: {}, expected {}", found.text, expected)};
}

Error invalid_length(std::size_t length, std::string_view expected) {
    return {ErrorKind::InvalidLength,
            fmt::format("invalid length {}, expected {}", length, expected)};
}

Error missing_field(std::string_view field) {
    return {ErrorKind::MissingField, fmt::format("missing field `{}`", field)};
}

Error duplicate_field(std::string_view field) {
    return {ErrorKind::DuplicateField, fmt::format("duplicate field `{}`", field)};
}

// Each expected name is quoted in backticks and the names are joined by ", ", so "a" and "b" give
// "`a`, `b`". An empty list leaves nothing after "one of ".
Error unknown_variant(std::string_view variant, std::span<const std::string_view> expected) {
    std::string list;
    for (auto name : expected) {
        if (!list.empty())
            list += ", ";
        list += fmt::format("`{}`", name);
    }
    return {ErrorKind::UnknownVariant,
            fmt::format("unknown variant `{}`, expected one of {}", variant, list)};
}

Error custom_error(std::string message) {
    return {ErrorKind::Custom, std::move(message)};
}

} // namespace ormelis::json
