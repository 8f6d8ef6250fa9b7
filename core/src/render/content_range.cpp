/*
 * Finds the row range the render data keeps for an element and clips it to the rows a table has.
 * The result is the half-open slice of rows that a table split over pages draws on this page.
 */
#include "render/content_range.hpp"

#include <algorithm>

namespace ormelis::render {

std::optional<donnees::RowRange> element_content_range(const donnees::RenderData& data,
                                                       std::string_view element_id) {
    if (!data.element_content_ranges)
        return std::nullopt;
    const auto& ranges = *data.element_content_ranges;
    if (auto it = ranges.find(std::string(element_id)); it != ranges.end())
        return it->second;
    return std::nullopt;
}

RowSlice rows_in_range(const std::optional<donnees::RowRange>& range, std::size_t count) {
    if (!range)
        return {0, count};
    // Both ends are clipped to count, so the slice always indexes rows that exist. A range 3–10
    // over 5 rows keeps rows 3 and 4; a range 7–9 gives the empty slice 5–5.
    const std::size_t first = std::min(range->start, count);
    const std::size_t last = std::min(range->end, count);
    if (last <= first)
        return {first, first};
    return {first, last};
}

} // namespace ormelis::render
