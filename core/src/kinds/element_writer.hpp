#pragma once

#include "kinds/element.hpp"

#include "json/sink.hpp"
#include "json/value.hpp"
#include <optional>
#include <string_view>

// Writing elements back. A known element is written as its common fields, then "type" and the
// kind's present settings, then its retained members; all three come from the same field
// descriptions as the readers, so the value form and both text layouts share one key order.
namespace ormelis::kinds {

// The value form the designer edits and saves: a raw element unchanged; a known element with its
// retained members written last, so that each replaces the typed entry of the same name.
// Nothing an element holds can fail to write: numbers that are not finite become null.
json::Value serialize_element(const TemplateElement& element);

// The member `key` of that value form, read without writing the rest of the element (the designer
// reads one setting of every element at every render); nothing when the form has no such member.
[[nodiscard]] std::optional<json::Value> serialized_member(const TemplateElement& element,
                                                           std::string_view key);

// The kind's entries ("type", then the present settings) into an element object open in a text
// writer: the export writes indented, the draft compact. The writer's layout decides the text.
void write_element_kind_pretty(json::TextWriter& out, const ElementKind& kind);
void write_element_kind_compact(json::TextWriter& out, const ElementKind& kind);

} // namespace ormelis::kinds
