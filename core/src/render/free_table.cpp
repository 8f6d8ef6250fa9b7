/*
 * Draws a designer-made table of fixed headers and rich-text cells. free_table_rows cuts the rows
 * down to the slice that the render data's content range gives this element, and append_free_table
 * draws only that slice. Cell text has its placeholders and variable spans filled before it goes
 * through the rich-text writer.
 */
#include "render/free_table.hpp"

#include "render/content_range.hpp"
#include "render/html.hpp"
#include "render/rich_text.hpp"
#include "render/variables.hpp"

namespace ormelis::render {

std::span<const std::vector<std::string>>
free_table_rows(std::span<const std::vector<std::string>> rows, const donnees::RenderData& data,
                std::string_view element_id) {
    const RowSlice slice = rows_in_range(element_content_range(data, element_id), rows.size());
    // The count is last - first, so the slice must satisfy first <= last <= rows.size() for
    // subspan to be valid.
    return rows.subspan(slice.first, slice.last - slice.first);
}

void append_free_table(std::string& out, std::string_view element_id,
                       const kinds::FreeTableSettings& s, const RenderContext& context) {
    const kinds::TableStyle& table = s.style;
    const bool solid = table.border_style == "solid";
    // The header and body borders differ only in their grey; any border style other than "solid"
    // gives no borders.
    const std::string_view header_border = solid ? "0.5px solid #d1d5db" : "none";
    const std::string_view body_border = solid ? "0.5px solid #e5e7eb" : "none";

    CssDeclarations style;
    append_optional_number(style.open("font-size"), table.font_size) += "px";
    css_declaration(style, "font-family", context.font_family);
    css_declaration(style, "border-collapse", "collapse");
    out += "<table data-testid=\"RenderFreeTable\" class=\"w-full\"";
    append_style_attr(out, style);
    // The header row is written even when there are no headers, leaving an empty row in the thead.
    out += "><thead><tr>";

    if (s.headers) {
        style.clear();
        append_optional_text(style.open("background-color") += '#', table.header_bg_color);
        append_optional_text(style.open("color") += '#', table.header_text_color);
        css_declaration(style, "padding", "1.5px 3px");
        css_declaration(style, "font-weight", "600");
        css_declaration(style, "border", header_border);
        // The style attribute is built once and reused for every header cell.
        std::string header_style;
        append_style_attr(header_style, style);
        for (const std::string& header : *s.headers) {
            out += "<th";
            out += header_style;
            out += '>';
            append_escaped(out, header);
            out += "</th>";
        }
    }
    out += "</tr></thead><tbody>";

    style.clear();
    css_declaration(style, "border", body_border);
    // Up to the tag's end, which comes with the cell's content.
    std::string cell_open = "<td class=\"px-1 py-0.5\"";
    append_style_attr(cell_open, style);
    const std::span<const std::vector<std::string>> rows =
        s.rows ? free_table_rows(*s.rows, context.data, element_id)
               : std::span<const std::vector<std::string>>();
    for (const std::vector<std::string>& row : rows) {
        out += "<tr>";
        // Each row writes as many cells as it holds, with no padding to the number of headers.
        for (const std::string& cell : row) {
            out += cell_open;
            // Only a cell whose stored text is empty shows an em dash. The test comes before
            // variables are applied, so a cell that fills to nothing still goes through the
            // rich-text path.
            if (cell.empty())
                out += ">\u2014";
            else
                // Cells are the designer's rich text: raw, with the piece's values escaped as
                // they go in (placeholders first, then variable spans).
                append_rich_text(
                    out,
                    fill_data_variable_spans(apply_variables(cell, context.data, ValueEscape::Html),
                                             context.data_json),
                    context.rich_text);
            out += "</td>";
        }
        out += "</tr>";
    }
    out += "</tbody></table>";
}

} // namespace ormelis::render
