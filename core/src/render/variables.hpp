#pragma once

#include "render_data.hpp"

#include "json/value.hpp"
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The two kinds of reference to the piece's data that template texts may hold: the fixed
// `{{group.key}}` placeholders, and the rich-text spans the designer's editor inserts with a
// `data-variable` path.
namespace ormelis::render {

inline constexpr std::size_t variable_count = 56;

// One placeholder and its value for the page being drawn; no value reads as the empty text.
struct Variable {
    std::string_view placeholder;
    std::optional<std::string> value;
};

using VariableValues = std::array<Variable, variable_count>;

// Whether substituted values are escaped. Titles are escaped whole after substitution; rich
// text is inserted raw into the page, so the values put into it must be escaped on the way in.
enum class ValueEscape : std::uint8_t { None, Html };

// The 56 placeholders with their values for this page, always in the same order.
VariableValues variable_values(const donnees::RenderData& data);

// The text with every placeholder replaced. A text without any placeholder is only copied.
std::string apply_variables(std::string_view text, const donnees::RenderData& data,
                            ValueEscape escape = ValueEscape::None);

// Replaces, pair after pair, every occurrence of each placeholder by its value. A value put in by
// an earlier pair is searched by the later ones; any other text between braces stays.
std::string substitute_variables(std::string_view text, std::span<const Variable> variables,
                                 ValueEscape escape);

// The text a JSON value shows on the page: nothing for no value or null, "true" or "false", a
// number's script text, a string itself, and compact JSON for arrays and objects.
std::string json_value_text(const json::Value* value);

// The text that the name of a variable span stands for.
using SpanValueText = std::function<std::string(std::string_view name)>;

// Replaces each well-formed `<span data-variable="{prefix}{name}" …>…</span>` (the attribute
// first, a name that is not empty, a closing tag somewhere after) by a font-medium span holding
// `text_of(name)`, escaped. Spans that do not qualify stay as written.
std::string replace_variable_spans(std::string_view html, std::string_view prefix,
                                   const SpanValueText& text_of);

// Replaces each well-formed `<span data-variable="path" …>…</span>` by a font-medium span
// holding the escaped text of the value at that path in the render data's JSON value.
std::string fill_data_variable_spans(std::string_view html, const json::Value& render_data);

// Present and not empty.
inline bool has_text(const std::optional<std::string>& text) {
    return text && !text->empty();
}

} // namespace ormelis::render
