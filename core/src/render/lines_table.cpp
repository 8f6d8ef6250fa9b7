#include "render/lines_table.hpp"

#include "render/html.hpp"
#include "render/variables.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <variant>

namespace ormelis::render {

namespace {

using kinds::KindIndex;
using kinds::LinesTableColumn;
using kinds::LinesTableConfig;

constexpr std::string_view default_border_color = "d1d5db";

// Which text of a line a column shows.
enum class Field : std::uint8_t {
    Reference,
    Designation,
    Unit,
    Quantity,
    UnitPrice,
    Vat,
    AmountHt,
    AmountTtc,
    MonthAdvancement,
    PreviousAdvancement,
    CumulativeAdvancement,
    Other,
};

Field field_of(const std::optional<std::string>& key) {
    static constexpr std::array<std::pair<std::string_view, Field>, 11> fields = {{
        {"reference", Field::Reference},
        {"designation", Field::Designation},
        {"unit", Field::Unit},
        {"quantity", Field::Quantity},
        {"unitPrice", Field::UnitPrice},
        {"vat", Field::Vat},
        {"amountHT", Field::AmountHt},
        {"amountTTC", Field::AmountTtc},
        {"monthAdvancement", Field::MonthAdvancement},
        {"previousAdvancement", Field::PreviousAdvancement},
        {"cumulativeAdvancement", Field::CumulativeAdvancement},
    }};
    if (key)
        for (const auto& [name, field] : fields)
            if (*key == name)
                return field;
    return Field::Other;
}

// Section headings show amounts in these columns, in the subtotal style.
const std::optional<std::string>* section_amount(const donnees::SectionRenderData& section,
                                                 Field field) {
    switch (field) {
    case Field::AmountHt:
        return &section.amount_ht;
    case Field::AmountTtc:
        return &section.amount_ttc;
    case Field::MonthAdvancement:
        return &section.month_advancement;
    case Field::PreviousAdvancement:
        return &section.previous_advancement;
    case Field::CumulativeAdvancement:
        return &section.cumulative_advancement;
    default:
        return nullptr;
    }
}

const std::optional<std::string>* item_text(const donnees::LineRenderData& item, Field field) {
    switch (field) {
    case Field::Reference:
        return &item.ref;
    case Field::Designation:
        return &item.designation;
    case Field::Unit:
        return &item.unit;
    case Field::Quantity:
        return &item.qty;
    case Field::UnitPrice:
        return &item.pu;
    case Field::Vat:
        return &item.vat;
    case Field::AmountHt:
        return &item.ht;
    case Field::AmountTtc:
        return &item.ttc;
    case Field::MonthAdvancement:
        return &item.month_advancement;
    case Field::PreviousAdvancement:
        return &item.previous_advancement;
    case Field::CumulativeAdvancement:
        return &item.cumulative_advancement;
    case Field::Other:
        return nullptr;
    }
    return nullptr;
}

void append_opt_escaped(std::string& out, const std::optional<std::string>* text) {
    if (text != nullptr && *text)
        append_escaped(out, **text);
}

bool key_is(const LinesTableColumn& column, std::string_view key) {
    return column.key && *column.key == key;
}

std::string solid_rule(double width, std::string_view color) {
    std::string out;
    append_number(out, width) += "px solid ";
    out += color;
    return out;
}

// The declarations every row kind writes alike: colours, size, weight, style.
void append_row_look(CssDeclarations& style, const RowStyle& row) {
    if (row.background)
        style.open("background-color") += '#' + *row.background;
    if (row.text_color)
        style.open("color") += '#' + *row.text_color;
    append_number(style.open("font-size"), row.font_size) += "px";
    css_declaration(style, "font-weight", row.bold ? "600" : "400");
    if (row.italic)
        css_declaration(style, "font-style", "italic");
}

void append_row_rules(CssDeclarations& style, const RowStyle& row, const TableBorders& borders) {
    if (row.border_top)
        css_declaration(style, "border-top", borders.strong);
    css_declaration(style, "border-bottom", row.border_bottom ? borders.strong : borders.row);
}

const LinesTableConfig& lines_table_config(const kinds::ElementKind& kind) {
    if (const auto* t = std::get_if<kinds::QuoteLinesTable>(&kind))
        return t->settings;
    if (const auto* t = std::get_if<kinds::InvoiceLinesTable>(&kind))
        return t->settings;
    return std::get<kinds::LinesTable>(kind).settings;
}

void append_padding_left(std::string& out, const std::optional<double>& level) {
    append_number(out, level ? *level * 10 + 3 : 3) += "px";
}

} // namespace

LinesTableColumn lines_table_column(std::string_view key, std::string_view label, bool visible,
                                    double width, std::string_view align) {
    LinesTableColumn column;
    column.key = std::string(key);
    column.label = std::string(label);
    column.visible = visible;
    column.width = width;
    column.align = std::string(align);
    return column;
}

std::span<const LinesTableColumn> default_lines_table_columns(KindIndex kind) {
    static const std::vector<LinesTableColumn> quote = {
        lines_table_column("reference", "Réf.", true, 50, "left"),
        lines_table_column("designation", "Désignation", true, 244, "left"),
        lines_table_column("quantity", "Qté", true, 45, "right"),
        lines_table_column("unit", "Unité", true, 35, "center"),
        lines_table_column("unitPrice", "P.U. HT", true, 70, "right"),
        lines_table_column("vat", "TVA", true, 45, "right"),
        lines_table_column("amountHT", "Montant HT", true, 85, "right"),
        lines_table_column("amountTTC", "Montant TTC", true, 90, "right"),
    };
    static const std::vector<LinesTableColumn> lines = {
        lines_table_column("reference", "Réf.", true, 35, "left"),
        lines_table_column("designation", "Désignation", true, 190, "left"),
        lines_table_column("quantity", "Qté", true, 35, "right"),
        lines_table_column("unit", "Unité", true, 30, "center"),
        lines_table_column("unitPrice", "P.U. HT", true, 70, "right"),
        lines_table_column("vat", "TVA", true, 35, "center"),
        lines_table_column("amountHT", "Montant HT", true, 105, "right"),
        lines_table_column("amountTTC", "Montant TTC", false, 105, "right"),
        lines_table_column("monthAdvancement", "Avanc. mois", true, 70, "right"),
        lines_table_column("previousAdvancement", "Ant. %", true, 40, "right"),
        lines_table_column("cumulativeAdvancement", "Cumulé %", true, 40, "right"),
    };
    return kind == KindIndex::QuoteLinesTable ? quote : lines;
}

std::size_t column_order_rank(std::span<const std::string> column_order,
                              const LinesTableColumn& column) {
    if (column.key)
        for (std::size_t i = 0; i < column_order.size(); ++i)
            if (column_order[i] == *column.key)
                return i;
    return std::numeric_limits<std::size_t>::max();
}

std::vector<LinesTableColumn> lines_table_columns(KindIndex kind, const LinesTableConfig& config) {
    const std::span<const LinesTableColumn> start =
        config.columns ? std::span<const LinesTableColumn>(*config.columns)
                       : default_lines_table_columns(kind);

    // Later duplicates of a key are dropped. The kind's defaults missing from the list would be
    // added hidden, so they never show: only visible columns are kept.
    std::vector<LinesTableColumn> columns;
    std::vector<const std::optional<std::string>*> seen;
    for (const LinesTableColumn& column : start) {
        const bool duplicate = std::any_of(seen.begin(), seen.end(),
                                           [&](const auto* key) { return *key == column.key; });
        if (duplicate)
            continue;
        seen.push_back(&column.key);
        if (column.visible == true)
            columns.push_back(column);
    }

    if (config.column_order && !config.column_order->empty()) {
        const std::span<const std::string> order = *config.column_order;
        std::stable_sort(columns.begin(), columns.end(),
                         [&](const LinesTableColumn& a, const LinesTableColumn& b) {
                             return column_order_rank(order, a) < column_order_rank(order, b);
                         });
    }

    // The unit always reads right after the quantity.
    const auto find = [&](std::string_view key) {
        return std::find_if(columns.begin(), columns.end(),
                            [&](const LinesTableColumn& c) { return key_is(c, key); });
    };
    auto unit = find("unit");
    auto quantity = find("quantity");
    if (unit != columns.end() && quantity != columns.end() && unit != quantity + 1) {
        LinesTableColumn moved = std::move(*unit);
        columns.erase(unit);
        quantity = find("quantity");
        columns.insert(quantity + 1, std::move(moved));
    }
    return columns;
}

RowStyle row_style(const LinesTableConfig& config, std::string_view row_kind) {
    RowStyle style;
    const double body = config.body_font_size.value_or(8);
    if (row_kind == "header") {
        style.background = config.header_bg_color.value_or("1f2937");
        style.text_color = config.header_text_color.value_or("ffffff");
        style.font_size = config.header_font_size.value_or(9);
        style.bold = true;
    } else if (row_kind == "section" || row_kind == "subtotal") {
        style.background = config.section_bg_color.value_or("f3f4f6");
        style.text_color = config.section_text_color.value_or("1f2937");
        style.font_size = body;
        style.bold = true;
    } else if (row_kind == "text") {
        style.text_color = "6b7280";
        style.font_size = body;
        style.italic = true;
    } else {
        style.font_size = body;
    }
    if (config.row_styles) {
        const auto it = config.row_styles->find(std::string(row_kind));
        if (it != config.row_styles->end()) {
            const kinds::LinesTableRowStyle& set = it->second;
            if (set.bg_color)
                style.background = set.bg_color;
            if (set.text_color)
                style.text_color = set.text_color;
            if (set.font_size)
                style.font_size = *set.font_size;
            if (set.bold)
                style.bold = *set.bold;
            if (set.italic)
                style.italic = *set.italic;
            style.border_top = set.border_top == true;
            style.border_bottom = set.border_bottom == true;
        }
    }
    return style;
}

std::optional<std::string> border_css(double width, std::string_view color, bool flag) {
    if (!flag || !(width > 0))
        return std::nullopt;
    return solid_rule(width, color);
}

TableBorders table_borders(const LinesTableConfig& config) {
    std::string color = "#";
    double width = 0;
    bool top = false, bottom = false, left = false, right = false, inner = false;
    std::optional<bool> inner_horizontal, inner_vertical;
    if (!config.border) {
        const bool solid = config.border_style == "solid";
        color += default_border_color;
        width = solid ? 0.5 : 0;
        top = bottom = left = right = inner = solid;
    } else {
        const kinds::LinesTableBorderConfig& b = *config.border;
        color += b.color ? std::string_view(*b.color) : default_border_color;
        width = b.width.value_or(0.5);
        if (b.sides) {
            const kinds::LinesTableBorderSides& s = *b.sides;
            top = s.top == true;
            bottom = s.bottom == true;
            left = s.left == true;
            right = s.right == true;
            inner = s.inner == true;
            inner_horizontal = s.inner_horizontal;
            inner_vertical = s.inner_vertical;
        }
    }
    TableBorders borders;
    borders.top = border_css(width, color, top);
    borders.bottom = border_css(width, color, bottom);
    borders.left = border_css(width, color, left);
    borders.right = border_css(width, color, right);
    borders.row = border_css(width, color, inner_horizontal.value_or(inner)).value_or("none");
    borders.column = border_css(width, color, inner_vertical.value_or(inner)).value_or("none");
    borders.strong = solid_rule(std::max(width, 0.5), color);
    return borders;
}

void cell_style(CssDeclarations& out, const RowStyle& style, const LinesTableColumn& column,
                std::optional<std::string_view> align, std::string_view right_border,
                std::optional<std::string_view> padding_left, const TableBorders& borders) {
    if (style.background)
        out.open("background-color") += '#' + *style.background;
    if (style.text_color)
        out.open("color") += '#' + *style.text_color;
    css_declaration(out, "font-weight", style.bold ? "600" : "400");
    if (style.italic)
        css_declaration(out, "font-style", "italic");
    css_declaration(out, "padding", "2px 3px");
    append_number(out.open("font-size"), style.font_size) += "px";
    css_declaration(out, "border-right", right_border);
    append_row_rules(out, style, borders);
    if (align)
        css_declaration(out, "text-align", *align);
    else
        append_optional_text(out.open("text-align"), column.align);
    if (padding_left)
        css_declaration(out, "padding-left", *padding_left);
}

void append_lines_table(std::string& out, const kinds::KnownElement& element,
                        const RenderContext& context) {
    const KindIndex kind = kinds::kind_index(element.kind);
    const LinesTableConfig& config = lines_table_config(element.kind);
    const donnees::RenderData& data = context.data;

    const std::vector<LinesTableColumn> columns = lines_table_columns(kind, config);
    const std::size_t n = columns.size();
    const std::size_t last = n == 0 ? 0 : n - 1;
    double total_width = 0;
    std::vector<Field> fields;
    fields.reserve(n);
    std::optional<std::size_t> reference, designation;
    bool unit_shown = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (columns[i].width)
            total_width += *columns[i].width;
        fields.push_back(field_of(columns[i].key));
        if (fields[i] == Field::Reference && !reference)
            reference = i;
        if (fields[i] == Field::Designation && !designation)
            designation = i;
        unit_shown = unit_shown || fields[i] == Field::Unit;
    }
    // In section headings the reference and designation cells make one title cell.
    const bool merged = reference && designation &&
                        (*reference + 1 == *designation || *designation + 1 == *reference);
    const std::size_t lo = merged ? std::min(*reference, *designation) : 0;
    const std::size_t hi = merged ? std::max(*reference, *designation) : 0;

    const TableBorders borders = table_borders(config);
    const auto right_border = [&](std::size_t i) -> const std::string& {
        static const std::string none = "none";
        return i < last ? borders.column : none;
    };
    const bool fill = config.fill_page_height == true;
    // Only the lines tables and the invoice table show the unit beside the quantity.
    const bool quantity_with_unit = !unit_shown && kind != KindIndex::QuoteLinesTable;

    CssDeclarations style;
    css_declaration(style, "font-family", context.font_family);
    out += "<div data-testid=\"RenderLinesTable\" class=\"flex h-full flex-col overflow-hidden\"";
    append_style_attr(out, style);
    out += '>';

    if (data.is_continuation == true && has_text(config.continuation_text)) {
        style.clear();
        append_optional_text(style.open("background-color") += '#', config.header_bg_color);
        append_optional_text(style.open("color") += '#', config.header_text_color);
        append_optional_number(style.open("font-size"), config.header_font_size) += "px";
        css_declaration(style, "font-style", "italic");
        css_declaration(style, "padding", "2px 3px");
        out += "<div data-testid=\"RenderLinesTableContinuation\"";
        append_style_attr(out, style);
        out += '>';
        append_escaped(out, *config.continuation_text);
        out += "</div>";
    }

    style.clear();
    css_declaration(style, "border-collapse", "collapse");
    append_optional_number(style.open("font-size"), config.header_font_size) += "px";
    css_declaration(style, "table-layout", "fixed");
    push_css_opt(style, "border-top", borders.top);
    if (fill)
        css_declaration(style, "border-bottom", "none");
    else
        push_css_opt(style, "border-bottom", borders.bottom);
    push_css_opt(style, "border-left", borders.left);
    push_css_opt(style, "border-right", borders.right);
    out += "<table class=\"w-full\"";
    append_style_attr(out, style);
    out += "><thead><tr>";

    const RowStyle header = row_style(config, "header");
    for (std::size_t i = 0; i < n; ++i) {
        const LinesTableColumn& column = columns[i];
        style.clear();
        if (header.background)
            style.open("background-color") += '#' + *header.background;
        if (header.text_color)
            style.open("color") += '#' + *header.text_color;
        std::string& width = style.open("width");
        if (total_width > 0)
            append_number(width, column.width ? *column.width / total_width * 100
                                              : std::numeric_limits<double>::quiet_NaN());
        else
            append_number(width, 100 / static_cast<double>(n));
        width += '%';
        append_optional_text(style.open("text-align"), column.align);
        css_declaration(style, "padding", "2px 3px");
        append_number(style.open("font-size"), header.font_size) += "px";
        css_declaration(style, "font-weight", header.bold ? "600" : "400");
        if (header.italic)
            css_declaration(style, "font-style", "italic");
        css_declaration(style, "border-right", right_border(i));
        append_row_rules(style, header, borders);
        css_declaration(style, "white-space", "normal");
        css_declaration(style, "overflow-wrap", "break-word");
        css_declaration(style, "line-height", "1.1");
        out += "<th";
        append_style_attr(out, style);
        out += '>';
        append_opt_escaped(out, &column.label);
        out += "</th>";
    }
    out += "</tr></thead><tbody";
    style.clear();
    append_optional_number(style.open("font-size"), config.body_font_size) += "px";
    append_style_attr(out, style);
    out += '>';

    // Every priced cell of a column has the same style: written once, appended per row.
    const RowStyle line = row_style(config, "line");
    std::vector<std::string> priced_cell_open(n);
    for (std::size_t i = 0; i < n; ++i) {
        style.clear();
        append_optional_text(style.open("text-align"), columns[i].align);
        css_declaration(style, "padding", "1.5px 3px");
        append_row_look(style, line);
        css_declaration(style, "border-right", right_border(i));
        append_row_rules(style, line, borders);
        priced_cell_open[i] = "<td";
        append_style_attr(priced_cell_open[i], style);
        priced_cell_open[i] += '>';
    }
    const RowStyle section_style = row_style(config, "section");
    const RowStyle subtotal_style = row_style(config, "subtotal");
    const RowStyle text_style = row_style(config, "text");
    std::string padding;

    for (const donnees::SectionRenderData& section : data.lines) {
        padding.clear();
        append_padding_left(padding, section.level);

        if (!section.section.empty()) {
            out += "<tr";
            if (section.id) {
                out += " data-line-id=\"";
                append_escaped(out, *section.id);
                out += '"';
            }
            out += '>';
            for (std::size_t i = 0; i < n; ++i) {
                if (merged && i == hi)
                    continue;
                style.clear();
                if (merged && i == lo) {
                    cell_style(style, section_style, columns[i], "left", right_border(lo + 1),
                               padding, borders);
                    out += "<td colSpan=\"2\"";
                    append_style_attr(out, style);
                    out += '>';
                    append_escaped(out, section.section);
                    out += "</td>";
                    continue;
                }
                const std::optional<std::string>* amount = section_amount(section, fields[i]);
                cell_style(style, amount ? subtotal_style : section_style, columns[i], std::nullopt,
                           right_border(i), std::nullopt, borders);
                out += "<td";
                append_style_attr(out, style);
                out += '>';
                append_opt_escaped(out, amount);
                out += "</td>";
            }
            out += "</tr>";
        }

        std::size_t r = 0;
        for (const donnees::LineRenderData& item : section.items) {
            style.clear();
            std::string& background = style.open("background-color");
            if (config.striped_rows == true && r % 2 == 1)
                append_optional_text(background += '#', config.striped_color);
            else
                background += "transparent";
            ++r;
            out += "<tr";
            if (item.id) {
                out += " data-line-id=\"";
                append_escaped(out, *item.id);
                out += '"';
            }
            append_style_attr(out, style);
            out += '>';

            if (item.is_text == true) {
                style.clear();
                css_declaration(style, "text-align", "left");
                css_declaration(style, "padding", "1.5px 3px");
                css_declaration(style, "padding-left", padding);
                append_row_look(style, text_style);
                css_declaration(style, "white-space", "pre-wrap");
                append_row_rules(style, text_style, borders);
                out += "<td colSpan=\"";
                append_number(out, static_cast<double>(n)) += '"';
                append_style_attr(out, style);
                out += '>';
                append_opt_escaped(out, &item.designation);
                out += "</td></tr>";
                continue;
            }
            for (std::size_t i = 0; i < n; ++i) {
                out += priced_cell_open[i];
                if (fields[i] == Field::Quantity && quantity_with_unit && has_text(item.qty) &&
                    has_text(item.unit)) {
                    append_escaped(out, *item.qty);
                    out += ' ';
                    append_escaped(out, *item.unit);
                } else {
                    append_opt_escaped(out, item_text(item, fields[i]));
                }
                out += "</td>";
            }
            out += "</tr>";
        }
    }
    out += "</tbody></table>";

    if (fill) {
        style.clear();
        push_css_opt(style, "border-left", borders.left);
        push_css_opt(style, "border-right", borders.right);
        push_css_opt(style, "border-bottom", borders.bottom);
        out += "<div data-testid=\"RenderLinesTableFiller\" class=\"flex-1\"";
        append_style_attr(out, style);
        out += "></div>";
    }
    out += "</div>";
}

std::string render_lines_table(const kinds::KnownElement& element, const RenderContext& context) {
    std::string out;
    append_lines_table(out, element, context);
    return out;
}

} // namespace ormelis::render
