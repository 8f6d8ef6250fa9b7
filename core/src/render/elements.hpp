#pragma once

#include "kinds/element.hpp"
#include "render/context.hpp"

#include <string>

namespace ormelis::render {

// The inner HTML of one known element, chosen by its kind; `render_page` puts it in the
// element's box. Never fails.
void append_element_html(std::string& out, const kinds::KnownElement& element,
                         const RenderContext& context);
std::string render_element(const kinds::KnownElement& element, const RenderContext& context);

} // namespace ormelis::render
