#pragma once

#include "kinds/table_settings.hpp"
#include "render/context.hpp"
#include "render_data.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// A table typed in the designer: a header row and rows of cells whose texts may hold the
// piece's placeholders and variable spans.
namespace ormelis::render {

// The rows of this page: those of the element's range when pagination gave it one (clipped to
// the rows there are, none when the range is empty or reversed), else all.
std::span<const std::vector<std::string>>
free_table_rows(std::span<const std::vector<std::string>> rows, const donnees::RenderData& data,
                std::string_view element_id);

void append_free_table(std::string& out, std::string_view element_id,
                       const kinds::FreeTableSettings& settings, const RenderContext& context);

} // namespace ormelis::render
