#pragma once

#include "kinds/element.hpp"
#include "kinds/template.hpp"
#include "render_data.hpp"

#include <span>
#include <string>

namespace ormelis::render {

// The HTML of one A4 page: every element the page shows, as an absolutely placed box in percent
// of a page box the caller provides, with its optional title. Pure; never fails.
std::string render_page(std::span<const kinds::TemplateElement> elements,
                        const kinds::ThemeConfig& theme, const donnees::RenderData& data);

} // namespace ormelis::render
