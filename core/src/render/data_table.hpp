#pragma once

#include "kinds/element.hpp"
#include "render/context.hpp"

#include "json/value.hpp"
#include <span>
#include <string>
#include <string_view>

// The data table: rows taken from a list of the render data, cells made from the designer's
// markup with spans that name a member of the row.
namespace ormelis::render {

// One member of a source's rows, with the format its row spans are written in.
struct DataSourceField {
    std::string_view key;
    std::string_view label;
    // "text", "date" or "currency".
    std::string_view format;
};

// One list a data table may show: where it lies in the render data, and its fields.
struct DataSource {
    std::string_view key;
    std::string_view label;
    std::span<const std::string_view> path;
    // The rows are the `items` of the list's entries (the lines of each section).
    bool flatten_items;
    std::span<const DataSourceField> fields;
};

// The catalogue as the designer reads it: an array of objects with `key`, `label`, `path`,
// `fields` and, on the first only, `flattenItems`.
json::Value data_sources();

// The text a row member shows in a cell under its field's format ("" for no format): "currency"
// reads centimes (a number, or a text that reads as one) as euros, "date" turns an ISO date into
// DD/MM/YYYY, "percent" adds " %". Null and missing give the empty text.
std::string data_cell_value_text(const json::Value* value, std::string_view format);

void append_data_table(std::string& out, const kinds::KnownElement& element,
                       const RenderContext& context);

} // namespace ormelis::render
