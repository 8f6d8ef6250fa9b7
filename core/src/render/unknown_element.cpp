/*
 * Writes the dashed box for an element type the renderer does not draw; the first form appends to
 * a caller's buffer and the second returns the box as a new string.
 */
#include "render/unknown_element.hpp"

#include "render/html.hpp"

namespace ormelis::render {

void append_unknown_element_html(std::string& out, std::string_view type_name) {
    out += "<div data-testid=\"RenderUnknownElement\" class=\"flex size-full items-center "
           "justify-center rounded border border-dashed border-gray-300 bg-gray-50 text-center "
           "text-[8px] text-gray-400\" style=\"padding:4px\">Type d&#x27;élément inconnu : ";
    // The type name is escaped before it joins the markup.
    append_escaped(out, type_name);
    out += "</div>";
}

std::string unknown_element_html(std::string_view type_name) {
    std::string out;
    append_unknown_element_html(out, type_name);
    return out;
}

} // namespace ormelis::render
