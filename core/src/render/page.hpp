#pragma once

#include "kinds/element.hpp"
#include "kinds/template.hpp"
#include "render/rich_text.hpp"
#include "render_data.hpp"

#include <span>
#include <string>

namespace ormelis::render {

// The HTML of one A4 page: every element the page shows, as an absolutely placed box in percent
// of a page box the caller provides, with its optional title. Pure; never fails. Household rich
// text is written into its boxes, or held in their attribute for a page that sets it box by box.
std::string render_page(std::span<const kinds::TemplateElement> elements,
                        const kinds::ThemeConfig& theme, const donnees::RenderData& data,
                        RichText rich_text = RichText::Inline);

} // namespace ormelis::render
