/*
 * Writes the running-text blocks: the designer's text block, the piece's first-page content and
 * the terms of sale. The first two run their HTML through apply_variables with the values
 * HTML-escaped, then hand it to append_rich_text, which writes it inline or held as the context
 * says. The terms are split by cgv_paragraphs and each paragraph is escaped into its own <p>. Each
 * block's style is gathered in a CssDeclarations and written as one style attribute.
 */
#include "render/text_blocks.hpp"

#include "render/html.hpp"
#include "render/rich_text.hpp"
#include "render/variables.hpp"

namespace ormelis::render {

namespace {

std::string_view text_or(const std::optional<std::string>& text, std::string_view fallback) {
    return text ? std::string_view(*text) : fallback;
}

} // namespace

void append_text_block(std::string& out, const kinds::TextSettings& s,
                       const RenderContext& context) {
    CssDeclarations style;
    // Defaults are 9px text in #374151 when the template sets neither.
    append_number(style.open("font-size"), s.font_size.value_or(9)) += "px";
    (style.open("color") += '#') += text_or(s.color, "374151");
    css_declaration(style, "font-family", context.font_family);
    // A missing or empty text shows a grey italic placeholder instead of an empty box.
    if (!has_text(s.html)) {
        out += "<div data-testid=\"RenderText\"";
        append_style_attr(out, style);
        out += "><span class=\"italic text-gray-300\">Texte vide</span></div>";
        return;
    }
    // The line height is set only for real text, not for the placeholder.
    css_declaration(style, "line-height", "1.4");
    out += "<div data-testid=\"RenderText\"";
    append_style_attr(out, style);
    // The designer's markup stays as written; only the piece's values are escaped on the way in.
    // Variable spans are left as they are here, unlike in free-table cells.
    append_rich_text(out, apply_variables(*s.html, context.data, ValueEscape::Html),
                     context.rich_text);
    out += "</div>";
}

void append_first_page_content(std::string& out, const kinds::FontSizeSettings& s,
                               const RenderContext& context) {
    const std::optional<std::string>& content = context.data.first_page_content;
    if (!has_text(content))
        return;
    CssDeclarations style;
    append_number(style.open("font-size"), s.font_size.value_or(8)) += "px";
    css_declaration(style, "font-family", context.font_family);
    css_declaration(style, "color", "#374151");
    // The content is cut at the box's edge rather than running past it.
    css_declaration(style, "overflow", "hidden");
    css_declaration(style, "height", "100%");
    out += "<div data-testid=\"RenderFirstPageContent\" class=\"prose max-w-none "
           "prose-headings:mt-2 prose-headings:mb-1 prose-p:my-1 prose-ul:my-1 prose-ol:my-1 "
           "prose-sm\"";
    append_style_attr(out, style);
    // The first-page content goes through the same substitution and rich-text path as a text
    // block.
    append_rich_text(out, apply_variables(*content, context.data, ValueEscape::Html),
                     context.rich_text);
    out += "</div>";
}

std::vector<std::string_view> cgv_paragraphs(std::string_view text) {
    constexpr std::string_view blank_line = "\n\n";
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    // The search resumes after the whole separator: "a\n\n\n\nb" gives "a", "" and "b", while
    // "a\n\n\nb" gives "a" and "\nb".
    for (std::size_t at = text.find(blank_line); at != std::string_view::npos;
         at = text.find(blank_line, from)) {
        pieces.push_back(text.substr(from, at - from));
        from = at + blank_line.size();
    }
    pieces.push_back(text.substr(from));
    return pieces;
}

void append_cgv(std::string& out, const kinds::CgvSettings& s, const RenderContext& context) {
    // The colours here are whole CSS colours, "#" included.
    CssDeclarations style;
    append_optional_number(style.open("font-size"), s.font_size) += "px";
    css_declaration(style, "font-family", context.font_family);
    append_optional_number(style.open("column-count"), s.columns);
    css_declaration(style, "column-gap", "8px");
    css_declaration(style, "line-height", "1.3");
    css_declaration(style, "color", text_or(s.content_color, "#374151"));
    css_declaration(style, "font-weight", text_or(s.content_font_weight, "normal"));
    css_declaration(style, "font-style", text_or(s.content_font_style, "normal"));
    css_declaration(style, "text-align", text_or(s.content_align, "left"));
    css_declaration(style, "overflow", "hidden");
    css_declaration(style, "height", "100%");
    out += "<div data-testid=\"RenderCgv\"";
    append_style_attr(out, style);
    out += '>';

    // The terms come from the render data, not the template; the settings only style them.
    for (std::string_view paragraph : cgv_paragraphs(context.data.cgv_text)) {
        // Each paragraph starts again from the bottom margin alone, so a heading's declarations
        // never carry into the next paragraph.
        style.clear();
        css_declaration(style, "margin-bottom", "3px");
        // Paragraphs opening on "Article" are the headings of the terms (case matters).
        if (paragraph.starts_with("Article")) {
            append_optional_number(style.open("font-size"), s.header_font_size) += "px";
            css_declaration(style, "color", text_or(s.title_color, "#1f2937"));
            css_declaration(style, "font-weight", text_or(s.title_font_weight, "bold"));
            css_declaration(style, "font-style", text_or(s.title_font_style, "normal"));
            css_declaration(style, "text-align", text_or(s.title_align, "left"));
            // A heading never ends a column or a page apart from the text it opens, nor is it
            // split itself.
            css_declaration(style, "break-inside", "avoid");
            css_declaration(style, "break-after", "avoid");
        }
        out += "<p";
        append_style_attr(out, style);
        out += '>';
        // The terms are plain text: any markup in them shows as written.
        append_escaped(out, paragraph);
        out += "</p>";
    }
    out += "</div>";
}

} // namespace ormelis::render
