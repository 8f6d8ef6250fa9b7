/*
 * Builds the small HTML pieces every block uses, each appended to the caller's string: escaped
 * text, style attributes from a CssDeclarations list, numbers in script notation and percentages
 * of the page. Each returning form wraps its appending form around a fresh string.
 */
#include "render/html.hpp"

#include "format.hpp"

namespace ormelis::render {

void append_escaped(std::string& out, std::string_view text) {
    std::size_t plain_from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view entity;
        switch (text[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        case '\'':
            entity = "&#x27;";
            break;
        default:
            continue;
        }
        // Each plain run between special characters is copied in one append. For "a<b", "a" is
        // copied, "&lt;" is written, and the tail "b" is added after the loop.
        out.append(text, plain_from, i - plain_from);
        out += entity;
        plain_from = i + 1;
    }
    out.append(text, plain_from);
}

std::string escape_html(std::string_view text) {
    std::string out;
    // Reserves the unescaped size, since entities can only make the text longer.
    out.reserve(text.size());
    append_escaped(out, text);
    return out;
}

CssDeclarations& css_declaration(CssDeclarations& list, std::string_view property,
                                 std::string_view value) {
    list.open(property) += value;
    return list;
}

CssDeclarations& push_css_opt(CssDeclarations& list, std::string_view property,
                              const std::optional<std::string>& value) {
    if (value)
        css_declaration(list, property, *value);
    return list;
}

std::string& append_number(std::string& out, double value) {
    donnees::append_js_number(out, value);
    return out;
}

void append_style_attr(std::string& out, const CssDeclarations& list) {
    // An empty list writes no attribute at all, not an empty `style=""`.
    if (list.empty())
        return;
    out += " style=\"";
    append_escaped(out, list.joined());
    out += '"';
}

std::string style_attr(const CssDeclarations& list) {
    std::string out;
    append_style_attr(out, list);
    return out;
}

std::string& append_pct_of_page(std::string& out, double length_mm, double base_mm) {
    donnees::append_js_number(out, length_mm / base_mm * 100);
    return out += '%';
}

std::string pct_of_page(double length_mm, double base_mm) {
    std::string out;
    append_pct_of_page(out, length_mm, base_mm);
    return out;
}

std::string& append_optional_number(std::string& out, std::optional<double> value) {
    if (value)
        donnees::append_js_number(out, *value);
    else
        out += "undefined";
    return out;
}

std::string& append_optional_text(std::string& out, const std::optional<std::string>& value) {
    return out += value ? std::string_view(*value) : std::string_view("undefined");
}

bool border_is_visible(const std::optional<std::string>& border_style) {
    // An absent style counts as visible; only the exact text "none" hides the border.
    return !(border_style && *border_style == "none");
}

} // namespace ormelis::render
