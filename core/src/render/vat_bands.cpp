/*
 * Writes the VAT-bands table as HTML for the piece's last page: a header row of three fixed
 * labels, then one row per band with its escaped rate, base and amount. A self-liquidation note
 * follows when the data sets that flag. The font, size, header colours and border style come from
 * the table style and the render context.
 */
#include "render/vat_bands.hpp"

#include "render/html.hpp"

#include <string_view>

namespace ormelis::render {

void append_vat_bands(std::string& out, const kinds::TableStyle& s, const RenderContext& context) {
    const donnees::RenderData& data = context.data;
    // A missing flag counts as the last chunk, so unpaged data still shows the table.
    if (!data.is_last_chunk.value_or(true))
        return;
    // Only the exact value "solid" draws borders; any other value, or none, draws no border.
    const bool solid = s.border_style && *s.border_style == "solid";
    const std::string_view header_border = solid ? "0.5px solid #d1d5db" : "none";
    const std::string_view body_border = solid ? "0.5px solid #e5e7eb" : "none";

    CssDeclarations style;
    css_declaration(style, "font-family", context.font_family);
    append_optional_number(style.open("font-size"), s.font_size) += "px";
    out += "<div data-testid=\"RenderVatBands\" class=\"w-full\"";
    append_style_attr(out, style);
    out += "><table class=\"w-full\" style=\"border-collapse:collapse\"><thead><tr>";

    style.clear();
    // The '#' is written here, ahead of the stored colour text.
    append_optional_text(style.open("background-color") += '#', s.header_bg_color);
    append_optional_text(style.open("color") += '#', s.header_text_color);
    css_declaration(style, "padding", "2px 3px");
    css_declaration(style, "font-weight", "600");
    css_declaration(style, "text-align", "right");
    css_declaration(style, "border", header_border);
    for (std::string_view label : {"Taux TVA", "Base HT", "Montant TVA"}) {
        out += "<th";
        append_style_attr(out, style);
        out += '>';
        out += label;
        out += "</th>";
    }
    out += "</tr></thead><tbody>";

    style.clear();
    css_declaration(style, "border", body_border);
    // The cell's opening tag is built once and reused for every cell.
    std::string cell_open = "<td class=\"px-1 py-0.5 text-right\"";
    append_style_attr(cell_open, style);
    cell_open += '>';
    for (const donnees::VatBandRenderData& band : data.vat_bands) {
        out += "<tr>";
        for (const std::string* text : {&band.rate, &band.base, &band.amount}) {
            out += cell_open;
            append_escaped(out, *text);
            out += "</td>";
        }
        out += "</tr>";
    }
    out += "</tbody></table>";

    // A missing flag means no note.
    if (data.is_vat_self_liquidation.value_or(false)) {
        style.clear();
        (style.open("color") += '#') += context.text_color;
        css_declaration(style, "font-size", "0.85em");
        out += "<p class=\"mt-1 italic\"";
        append_style_attr(out, style);
        out += ">TVA : Auto-liquidation ; Régime de la sous-traitance ; CGI, ann. II, art. 242 "
               "nonies A</p>";
    }
    out += "</div>";
}

} // namespace ormelis::render
