#pragma once

#include "piece_data.hpp"
#include "render_data.hpp"

#include <optional>
#include <string>
#include <string_view>

// The render data of one page, assembled from a piece's data. It never fails: what it cannot use
// becomes absent or the empty text.
namespace ormelis::donnees {

// The print press calls it once per output page, on a copy of the piece whose `lines` are the
// page's and whose section numbers and subtotals are the whole piece's; the designer calls it on
// the whole demonstration piece, which then numbers and sums its own lines.
RenderData build_render_data(const BuildParams& params);

// The member `key` of an object when it is a JSON string; numbers are not converted.
std::optional<std::string> json_string_field(const json::Value& value, std::string_view key);

std::optional<std::string> optional_euros_from_cents(std::optional<double> cents);

// Three decimals with a comma and no grouping: 1234.5678 gives "1234,568".
std::optional<std::string> optional_fixed3_comma(std::optional<double> x);

// "MM/YYYY" from a date such as 2024-03-15 or 2024-03-15T08:00:00Z; nothing when the part before
// any "T" has fewer than three pieces separated by "-".
std::optional<std::string> revision_month(const std::optional<std::string>& date);

} // namespace ormelis::donnees
