/*
 * Writes the inner HTML of the decorative boxes: a shape whose style is gathered in a
 * CssDeclarations and written as one style attribute, and a fixed placeholder for images.
 */
#include "render/shapes.hpp"

#include "render/html.hpp"

namespace ormelis::render {

void append_shape(std::string& out, const kinds::ShapeSettings& s) {
    // An absent border width draws 1px, for the line and the framed shapes alike.
    const double width = s.border_width.value_or(1);
    CssDeclarations style;
    if (s.shape_type == "line") {
        // A line has no fill: its colour is the border's, else the fill's, else a dark grey.
        const std::optional<std::string>& color = s.border_color ? s.border_color : s.fill_color;
        (append_number(style.open("border-top"), width) += "px solid #") +=
            color ? std::string_view(*color) : "1f2937";
        // The outer flex box centres the line vertically in its box; the inner div carries only
        // the top border.
        out += "<div class=\"flex h-full items-center\"><div class=\"w-full\"";
        append_style_attr(out, style);
        out += "></div></div>";
        return;
    }
    css_declaration(style, "width", "100%");
    css_declaration(style, "height", "100%");
    if (s.fill_color)
        (style.open("background-color") += '#') += *s.fill_color;
    else
        css_declaration(style, "background-color", "transparent");
    // Without a border colour there is no border at all, even when a width is set.
    if (s.border_color)
        (append_number(style.open("border"), width) += "px solid #") += *s.border_color;
    else
        css_declaration(style, "border", "none");
    // Any other shape type, unknown ones included, gets square corners and fills the box.
    std::string_view radius = "0";
    if (s.shape_type == "roundRect")
        radius = "4px";
    else if (s.shape_type == "ellipse")
        radius = "50%";
    css_declaration(style, "border-radius", radius);
    out += "<div";
    append_style_attr(out, style);
    out += "></div>";
}

void append_image(std::string& out) {
    out += "<div data-testid=\"RenderImage\" class=\"flex size-full items-center justify-center "
           "rounded bg-gray-50 text-gray-300\">Image</div>";
}

} // namespace ormelis::render
