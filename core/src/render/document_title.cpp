#include "render/document_title.hpp"

#include "render/html.hpp"
#include "render/variables.hpp"

namespace ormelis::render {

std::string document_title_text(const kinds::DocumentTitleSettings& settings,
                                const donnees::DocumentRenderData& document) {
    if (settings.title_mode == "custom")
        return settings.custom_label.value_or("");
    // A title the user typed for this piece wins over the template's prefix and code.
    if (has_text(document.title) && document.title_is_custom == true)
        return *document.title;

    std::string_view selector;
    if (has_text(settings.suffix))
        selector = *settings.suffix;
    else if (settings.show_code == true)
        selector = "code";
    std::string_view value;
    if (selector == "code" && document.code)
        value = *document.code;
    else if (selector == "title" && document.title)
        value = *document.title;

    std::string text = settings.prefix.value_or("");
    if (!value.empty()) {
        text += ' ';
        text += value;
    }
    return text;
}

namespace {

// The container's class: the line sits left or right for `align` "left" or "right", and centred
// for anything else, an absent `align` included.
std::string_view title_container_class(const std::optional<std::string>& align) {
    // The line is the flex container's one item, as wide as its text: `text-align` moves nothing
    // inside it, so the container itself puts the line on the side asked for.
    if (align == "left")
        return "flex h-full items-center justify-start";
    if (align == "right")
        return "flex h-full items-center justify-end";
    return "flex h-full items-center justify-center";
}

} // namespace

void append_document_title(std::string& out, const kinds::DocumentTitleSettings& s,
                           const RenderContext& context) {
    CssDeclarations style;
    append_optional_number(style.open("font-size"), s.font_size) += "px";
    css_declaration(style, "font-weight", s.font_weight == "bold" ? "700" : "400");
    css_declaration(style, "font-style", s.font_style == "italic" ? "italic" : "normal");
    if (s.underline == true)
        css_declaration(style, "text-decoration", "underline");
    append_optional_text(style.open("color") += '#', s.color);
    append_optional_text(style.open("text-align"), s.align);
    css_declaration(style, "font-family", context.font_family);
    if (s.border_style == "solid")
        (style.open("border") += "0.5px solid #") += s.border_color.value_or("d1d5db");
    else
        css_declaration(style, "border", "none");
    css_declaration(style, "padding", "2px 4px");

    out += "<div data-testid=\"RenderDocumentTitle\" class=\"";
    out += title_container_class(s.align);
    out += '"';
    append_style_attr(out, style);
    out += '>';
    append_escaped(out, document_title_text(s, context.data.document));
    out += "</div>";
}

} // namespace ormelis::render
