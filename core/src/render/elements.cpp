#include "render/elements.hpp"

#include "render/unknown_element.hpp"

namespace ormelis::render {

void append_element_html(std::string& out, const kinds::KnownElement& element,
                         const RenderContext& /*context*/) {
    // The dispatch by kind goes here. Until a kind has its drawing, it shows the placeholder
    // that names it.
    append_unknown_element_html(out, kinds::element_kind_name(element.kind));
}

std::string render_element(const kinds::KnownElement& element, const RenderContext& context) {
    std::string out;
    append_element_html(out, element, context);
    return out;
}

} // namespace ormelis::render
