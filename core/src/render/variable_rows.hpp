#pragma once

#include "kinds/block_settings.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The rows of the blocks that list the piece's values under labels (company, client, site,
// totals): which keys show, and under which label, from the kind's defaults and show flags and
// the element's `variableMappings`.
namespace ormelis::render {

struct VariableRow {
    std::string key;
    std::string label;
    bool visible = true;

    bool operator==(const VariableRow&) const = default;
};

// (key, default label), in the block's order.
using DefaultLabel = std::pair<std::string_view, std::string_view>;
// (key, show flag) from the kind's show settings.
using ShowFlag = std::pair<std::string_view, bool>;
// (key, value text) from the render data.
using KeyedValue = std::pair<std::string_view, const std::optional<std::string>*>;

// One row per default, in order. With `variableMappings` present (even empty) the show flags are
// not consulted at all: an entry hides its key only with `visible` false.
std::vector<VariableRow>
merge_variable_mappings(const std::optional<kinds::VariableMappings>& mappings,
                        std::span<const DefaultLabel> defaults, std::span<const ShowFlag> flags);

const VariableRow* find_variable_row(std::span<const VariableRow> rows, std::string_view key);

// "label: value", or the value alone under an empty label; empty when the row is missing or
// hidden or the value is empty.
std::string labelled_value(std::span<const VariableRow> rows, std::span<const KeyedValue> values,
                           std::string_view key);

// The name, the address, the postal code and city on one line, then each further key; empty
// lines are left out.
std::vector<std::string> party_info_lines(std::span<const VariableRow> rows,
                                          std::span<const KeyedValue> values,
                                          std::span<const std::string_view> further_keys);

} // namespace ormelis::render
