#pragma once

#include "kinds/element.hpp"
#include "render/context.hpp"

#include <string>
#include <string_view>

// The level summary: the piece's sections with their HT, TVA and TTC subtotals.
namespace ormelis::render {

// `<td class="{class}" style="border:{border}">{text}</td>`, the text escaped.
void append_level_summary_cell(std::string& out, std::string_view border, std::string_view cls,
                               std::string_view text);
std::string level_summary_cell(std::string_view border, std::string_view cls,
                               std::string_view text);

void append_level_summary(std::string& out, const kinds::KnownElement& element,
                          const RenderContext& context);

} // namespace ormelis::render
