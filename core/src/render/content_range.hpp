#pragma once

#include "render_data.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

// The rows of a table that belong to the page being drawn, when a table is split over pages.
namespace ormelis::render {

// The range the render data holds for this element id, or none when it holds none.
std::optional<donnees::RowRange> element_content_range(const donnees::RenderData& data,
                                                       std::string_view element_id);

// Positions [first, last) of the rows a range keeps out of `count`: from `start` up to, not
// including, `end`, clipped to the rows there are; none when `end` is not past `start`. Without a
// range, every row.
struct RowSlice {
    std::size_t first = 0;
    std::size_t last = 0;
};
RowSlice rows_in_range(const std::optional<donnees::RowRange>& range, std::size_t count);

} // namespace ormelis::render
