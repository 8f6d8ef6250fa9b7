/*
 * Builds the labelled rows of the blocks that list values, then reads values through them.
 * merge_variable_mappings turns a block's default labels into rows, taking visibility and labels
 * from the element's mappings or else from the show flags. labelled_value looks a key up in both
 * the rows and the keyed values, and party_info_lines composes a party's lines from it. Every
 * lookup is linear and takes the first match of a duplicate key.
 */
#include "render/variable_rows.hpp"

#include <algorithm>

namespace ormelis::render {

namespace {

// Example: ("City", "Lyon") gives "City: Lyon", and ("", "Lyon") gives "Lyon".
std::string label_and_value(std::string_view label, std::string_view value) {
    std::string out;
    if (!label.empty()) {
        out += label;
        out += ": ";
    }
    out += value;
    return out;
}

// Returns the stored pointer, so null means either that no pair has the key or that the pair
// carries a null pointer; callers treat both alike.
const std::optional<std::string>* value_of(std::span<const KeyedValue> values,
                                           std::string_view key) {
    for (const auto& [k, v] : values)
        if (k == key)
            return v;
    return nullptr;
}

} // namespace

std::vector<VariableRow>
merge_variable_mappings(const std::optional<kinds::VariableMappings>& mappings,
                        std::span<const DefaultLabel> defaults, std::span<const ShowFlag> flags) {
    std::vector<VariableRow> rows;
    rows.reserve(defaults.size());
    for (const auto& [key, default_label] : defaults) {
        VariableRow row{std::string(key), std::string(default_label), true};
        if (mappings) {
            const auto it = mappings->find(row.key);
            if (it != mappings->end()) {
                // Only a visible setting equal to false hides the row; the default label stays
                // unless the mapping carries its own.
                row.visible = it->second.visible != false;
                if (it->second.label)
                    row.label = *it->second.label;
            }
        } else {
            const auto flag = std::find_if(flags.begin(), flags.end(),
                                           [&](const ShowFlag& f) { return f.first == key; });
            // A key with no show flag stays visible.
            row.visible = flag == flags.end() || flag->second;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

const VariableRow* find_variable_row(std::span<const VariableRow> rows, std::string_view key) {
    for (const VariableRow& row : rows)
        if (row.key == key)
            return &row;
    return nullptr;
}

std::string labelled_value(std::span<const VariableRow> rows, std::span<const KeyedValue> values,
                           std::string_view key) {
    const VariableRow* row = find_variable_row(rows, key);
    const std::optional<std::string>* value = value_of(values, key);
    // A missing row, a hidden row, a null pointer, an absent value and an empty text all give the
    // empty string.
    if (row == nullptr || !row->visible || value == nullptr || !*value || (*value)->empty())
        return {};
    return label_and_value(row->label, **value);
}

std::vector<std::string> party_info_lines(std::span<const VariableRow> rows,
                                          std::span<const KeyedValue> values,
                                          std::span<const std::string_view> further_keys) {
    std::vector<std::string> lines;
    const auto add = [&](std::string line) {
        if (!line.empty())
            lines.push_back(std::move(line));
    };
    add(labelled_value(rows, values, "name"));
    add(labelled_value(rows, values, "address"));
    // With empty labels, "69001" and "Lyon" give "69001 Lyon"; the space goes in only when both
    // parts are present, so one part alone stands unpadded.
    std::string postal = labelled_value(rows, values, "postalCode");
    const std::string city = labelled_value(rows, values, "city");
    if (!postal.empty() && !city.empty())
        postal += ' ';
    postal += city;
    add(std::move(postal));
    for (std::string_view key : further_keys)
        add(labelled_value(rows, values, key));
    return lines;
}

} // namespace ormelis::render
