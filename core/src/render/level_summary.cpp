/*
 * Draws the level summary table from the data's section subtotals. With no sections it draws a
 * placeholder. Otherwise it writes an optional title, a header of four fixed labels, and one row
 * per section holding its title, HT, TVA and TTC. A single CssDeclarations list is cleared and
 * refilled for each tag's style, and the header cell style is built once for all four labels.
 */
#include "render/level_summary.hpp"

#include "render/html.hpp"
#include "render/variables.hpp"

#include <optional>

namespace ormelis::render {

namespace {

// A size of 0 or an empty colour is one the designer cleared: the default stands.
double size_or(std::optional<double> size, double fallback) {
    // value_or(0) treats an absent size and 0 alike, so a header size of 0 gives 9.
    return size.value_or(0) != 0 ? *size : fallback;
}

std::string_view color_or(const std::optional<std::string>& color, std::string_view fallback) {
    return has_text(color) ? std::string_view(*color) : fallback;
}

} // namespace

void append_level_summary_cell(std::string& out, std::string_view border, std::string_view cls,
                               std::string_view text) {
    out += "<td class=\"";
    out += cls;
    out += '"';
    CssDeclarations style;
    css_declaration(style, "border", border);
    append_style_attr(out, style);
    out += '>';
    append_escaped(out, text);
    out += "</td>";
}

std::string level_summary_cell(std::string_view border, std::string_view cls,
                               std::string_view text) {
    std::string out;
    append_level_summary_cell(out, border, cls, text);
    return out;
}

void append_level_summary(std::string& out, const kinds::KnownElement& element,
                          const RenderContext& context) {
    const auto& rows = context.data.level_summary;
    // An absent list and an empty one both give the amber placeholder.
    if (!rows || rows->empty()) {
        out += "<div class=\"flex size-full items-center justify-center rounded border "
               "border-dashed border-amber-300 bg-amber-50 text-[8px] text-amber-700\" "
               "style=\"padding:4px\">Récapitulatif par titre (aucune section)</div>";
        return;
    }
    // The element must hold a LevelSummaryTable kind; otherwise std::get throws
    // std::bad_variant_access.
    const kinds::TableStyle& s = std::get<kinds::LevelSummaryTable>(element.kind).settings;
    const double header_size = size_or(s.header_font_size, 9);
    const double body_size = size_or(s.body_font_size, 9);
    // A border style of "none" turns off both table and cell rules. Any other style, or none set,
    // gives a thin grey line.
    const std::string_view border =
        border_is_visible(s.border_style) ? "0.5px solid #d1d5db" : "none";

    out += "<div data-testid=\"RenderLevelSummaryTable\" class=\"size-full overflow-hidden\">";
    CssDeclarations style;
    // The title heading takes the header font size, and is left out when the title has no text.
    if (has_text(element.title)) {
        append_number(style.open("font-size"), header_size) += "px";
        out += "<h2 class=\"mb-2 font-bold\"";
        append_style_attr(out, style);
        out += '>';
        append_escaped(out, *element.title);
        out += "</h2>";
    }
    style.clear();
    css_declaration(style, "border-collapse", "collapse");
    css_declaration(style, "border", border);
    out += "<table class=\"w-full\"";
    append_style_attr(out, style);
    out += "><thead><tr";
    style.clear();
    (style.open("background-color") += '#') += color_or(s.header_bg_color, "e5e7eb");
    (style.open("color") += '#') += color_or(s.header_text_color, "374151");
    append_style_attr(out, style);
    out += '>';

    style.clear();
    append_number(style.open("font-size"), header_size) += "px";
    css_declaration(style, "border", border);
    // Built once into its own string and copied into each of the four header cells.
    std::string header_style;
    append_style_attr(header_style, style);
    bool first = true;
    // The first label is left aligned and the three amounts right aligned, matching the body cells
    // below.
    for (std::string_view label : {"Titre", "HT", "TVA", "TTC"}) {
        out += first ? "<th class=\"px-2 py-1 text-left\"" : "<th class=\"px-2 py-1 text-right\"";
        first = false;
        out += header_style;
        out += '>';
        out += label;
        out += "</th>";
    }
    out += "</tr></thead><tbody";
    style.clear();
    append_number(style.open("font-size"), body_size) += "px";
    append_style_attr(out, style);
    out += '>';
    for (const donnees::LevelSummaryRenderData& row : *rows) {
        out += "<tr>";
        append_level_summary_cell(out, border, "px-2 py-1 font-medium", row.title);
        // The three amounts are written as given: escaped but not formatted.
        for (const std::string* amount : {&row.ht, &row.tva, &row.ttc})
            append_level_summary_cell(out, border, "px-2 py-1 text-right", *amount);
        out += "</tr>";
    }
    out += "</tbody></table></div>";
}

} // namespace ormelis::render
