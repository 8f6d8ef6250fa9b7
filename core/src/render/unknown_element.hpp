#pragma once

#include <string>
#include <string_view>

namespace ormelis::render {

// The dashed box naming a type the renderer does not draw: raw elements, and the kinds that
// have no drawing of their own.
void append_unknown_element_html(std::string& out, std::string_view type_name);
std::string unknown_element_html(std::string_view type_name);

} // namespace ormelis::render
