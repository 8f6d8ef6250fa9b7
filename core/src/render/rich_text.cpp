/*
 * Ends a holder's opening tag and writes its rich text raw, or escaped into the held attribute.
 */
#include "render/rich_text.hpp"

#include "render/html.hpp"

namespace ormelis::render {

void append_rich_text(std::string& out, std::string_view html, RichText mode) {
    // An empty held text gets no attribute, only the closing bracket.
    if (mode == RichText::Inline || html.empty()) {
        out += '>';
        out += html;
        return;
    }
    out += ' ';
    out += held_html_attribute;
    out += "=\"";
    append_escaped(out, html);
    out += "\">";
}

} // namespace ormelis::render
