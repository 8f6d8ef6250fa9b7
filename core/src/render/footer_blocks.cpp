/*
 * Writes the two footer blocks: the legal footer, built from the company's registration facts,
 * website and the template's custom text, and the page number. Both take their size, colour,
 * alignment and font from footer_style.
 */
#include "render/footer_blocks.hpp"

#include "render/html.hpp"
#include "render/variables.hpp"

#include <fmt/format.h>

namespace ormelis::render {

namespace {

// Size, colour and alignment as every footer block writes them; none of the three has a default.
void footer_style(CssDeclarations& style, std::optional<double> font_size,
                  const std::optional<std::string>& color, const std::optional<std::string>& align,
                  std::string_view font_family) {
    append_optional_number(style.open("font-size"), font_size) += "px";
    // The '#' is written here, so colours are held without it.
    append_optional_text(style.open("color") += '#', color);
    append_optional_text(style.open("text-align"), align);
    css_declaration(style, "font-family", font_family);
}

} // namespace

void append_legal_footer(std::string& out, const kinds::LegalFooterSettings& s,
                         const RenderContext& context) {
    const donnees::CompanyRenderData& company = context.data.company;
    // The order of this array is the order on the line. Each entry pairs a prefix with a pointer
    // to the company's text.
    const std::pair<std::string_view, const std::optional<std::string>*> parts[] = {
        {"", &company.legal_form},
        {"Capital ", &company.capital},
        {"RCS ", &company.rcs},
        {"A.P.E. : ", &company.ape},
        {"TVA Intracommunautaire ", &company.vat_number},
    };
    std::string line;
    // A part with no text is skipped together with its prefix. For example, if only capital "10
    // 000" and RCS "Paris" are set, the line reads "Capital 10 000 - RCS Paris". The legal form
    // carries no prefix.
    for (const auto& [prefix, value] : parts) {
        if (!has_text(*value))
            continue;
        if (!line.empty())
            line += " - ";
        line += prefix;
        line += **value;
    }

    CssDeclarations style;
    footer_style(style, s.font_size, s.color, s.align, context.font_family);
    css_declaration(style, "line-height", "1.3");
    out += "<div data-testid=\"RenderLegalFooter\"";
    append_style_attr(out, style);
    out += '>';
    const auto append_line = [&](std::string_view text) {
        out += "<div>";
        append_escaped(out, text);
        out += "</div>";
    };
    // Each line is its own div, so a company with no facts, no website and no custom text gives an
    // empty block.
    if (!line.empty())
        append_line(line);
    if (has_text(company.website))
        append_line(*company.website);
    if (has_text(s.custom_text))
        append_line(*s.custom_text);
    out += "</div>";
}

void append_page_number(std::string& out, const kinds::PageNumberSettings& s,
                        const RenderContext& context) {
    CssDeclarations style;
    footer_style(style, s.font_size, s.color, s.align, context.font_family);
    out += "<div data-testid=\"RenderPageNumber\"";
    append_style_attr(out, style);
    out += '>';
    // Any other format, an absent one included, shows the page number alone.
    if (s.format == "pageOfTotal")
        fmt::format_to(std::back_inserter(out), "{} / {}", context.data.page_number,
                       context.data.total_pages);
    else
        fmt::format_to(std::back_inserter(out), "{}", context.data.page_number);
    out += "</div>";
}

} // namespace ormelis::render
