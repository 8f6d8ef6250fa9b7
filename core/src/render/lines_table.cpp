/*
 * Builds the HTML of the quote lines table and the other lines-table kinds. lines_table_columns
 * settles which columns show and in what order. table_layout turns those columns and the config
 * into a TableLayout holding fields, rules, row styles and prebuilt priced-cell openings.
 * lines_table_markup then walks the sections and items, adding a heading row for each titled
 * section and one row per item. The markup comes back in parts (styles, header, rows, filler) so
 * that append_lines_table, or another caller, can assemble it.
 */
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

// Hex without '#'; the callers that build a colour add the '#'.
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

// A linear search over eleven names. An absent key or any other name gives Field::Other, which
// shows nothing in item rows.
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
    // Only the amount and advancement columns carry a section figure. Any other field gives null,
    // and its cell stays empty in the heading row.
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

// Other gives null, which append_opt_escaped turns into an empty cell.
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
    // Cannot be reached for the listed enumerators; it keeps every path returning.
    return nullptr;
}

void append_opt_escaped(std::string& out, const std::optional<std::string>* text) {
    // A null pointer and an absent text both write nothing.
    if (text != nullptr && *text)
        append_escaped(out, **text);
}

bool key_is(const LinesTableColumn& column, std::string_view key) {
    return column.key && *column.key == key;
}

// A width of 0.5 and colour "#d1d5db" give "0.5px solid #d1d5db".
std::string solid_rule(double width, std::string_view color) {
    std::string out;
    append_number(out, width) += "px solid ";
    out += color;
    return out;
}

// The declarations every row kind writes alike: colours, size, weight, style.
void append_row_look(CssDeclarations& style, const RowStyle& row) {
    // The hex values are stored without '#', so one is prefixed here.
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
    // A row's top rule is drawn only on request, in the strong rule. The bottom always gets a
    // rule: the strong one when asked, else the inner row rule, which may be "none".
    if (row.border_top)
        css_declaration(style, "border-top", borders.strong);
    css_declaration(style, "border-bottom", row.border_bottom ? borders.strong : borders.row);
}

void append_padding_left(std::string& out, const std::optional<double>& level) {
    // Ten pixels per level plus three: level 2 gives 23px, and no level gives 3px.
    append_number(out, level ? *level * 10 + 3 : 3) += "px";
}

} // namespace

// Builds a column with every field set, for the default tables.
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
    // Built on the first call and kept for the program's life, so the returned span stays valid.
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
    // The other kinds' defaults add the three advancement columns and keep amountTTC hidden.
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
    // Any kind other than the quote table gets the lines defaults.
    return kind == KindIndex::QuoteLinesTable ? quote : lines;
}

std::size_t column_order_rank(std::span<const std::string> column_order,
                              const LinesTableColumn& column) {
    // A column with no key, or with a key missing from the order, ranks last. With the order
    // ["vat", "reference"], vat comes first, reference second, then the rest.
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
        // `seen` records every key met, hidden ones included, so a later visible copy of a hidden
        // key is dropped too. Two keyless columns also count as duplicates, since two empty
        // optionals compare equal.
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
        // stable_sort keeps the list order among columns of equal rank, so unranked columns stay
        // in their original sequence at the end.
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
    // For [unit, reference, quantity], the unit is erased, leaving [reference, quantity], then
    // inserted after quantity to give [reference, quantity, unit].
    if (unit != columns.end() && quantity != columns.end() && unit != quantity + 1) {
        LinesTableColumn moved = std::move(*unit);
        columns.erase(unit);
        // Erasing shifts the later elements and invalidates `quantity`, so it is looked up again
        // before inserting.
        quantity = find("quantity");
        columns.insert(quantity + 1, std::move(moved));
    }
    return columns;
}

RowStyle row_style(const LinesTableConfig& config, std::string_view row_kind) {
    RowStyle style;
    // Defaults per row kind come first. The header is 9 px and bold with its own colours, section
    // and subtotal are bold with the section colours, and text is grey italic. Every other kind,
    // "line" included, gets only the body size, 8 px by default.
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
    // A row_styles entry for the kind overrides only the fields it sets. When an entry exists, its
    // border flags are always applied, each false unless explicitly true.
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
    // A zero, negative or NaN width draws no side whatever the flag, since NaN fails `width > 0`.
    if (!flag || !(width > 0))
        return std::nullopt;
    return solid_rule(width, color);
}

// Turns the config into CSS rule texts for the four sides, the inner row and column rules, and the
// strong rule.
TableBorders table_borders(const LinesTableConfig& config) {
    std::string color = "#";
    double width = 0;
    bool top = false, bottom = false, left = false, right = false, inner = false;
    std::optional<bool> inner_horizontal, inner_vertical;
    // Without a border object, only border_style "solid" draws anything: every side and both inner
    // rules at 0.5 px in the default colour. Any other style draws none.
    if (!config.border) {
        const bool solid = config.border_style == "solid";
        color += default_border_color;
        width = solid ? 0.5 : 0;
        top = bottom = left = right = inner = solid;
    } else {
        const kinds::LinesTableBorderConfig& b = *config.border;
        color += b.color ? std::string_view(*b.color) : default_border_color;
        // Width defaults to 0.5. With no sides object, every side and inner rule stays off.
        width = b.width.value_or(0.5);
        if (b.sides) {
            const kinds::LinesTableBorderSides& s = *b.sides;
            top = s.top == true;
            bottom = s.bottom == true;
            left = s.left == true;
            right = s.right == true;
            inner = s.inner == true;
            // The separate inner flags, when set, override `inner` for their own direction.
            inner_horizontal = s.inner_horizontal;
            inner_vertical = s.inner_vertical;
        }
    }
    TableBorders borders;
    borders.top = border_css(width, color, top);
    borders.bottom = border_css(width, color, bottom);
    borders.left = border_css(width, color, left);
    borders.right = border_css(width, color, right);
    // Inner rules fall back to the text "none", so they can always be written as they stand.
    borders.row = border_css(width, color, inner_horizontal.value_or(inner)).value_or("none");
    borders.column = border_css(width, color, inner_vertical.value_or(inner)).value_or("none");
    // The strong rule is at least 0.5 px even when the borders are off: with a width of 0 it is
    // still "0.5px solid #d1d5db".
    borders.strong = solid_rule(std::max(width, 0.5), color);
    return borders;
}

// Builds one cell's full style in a fixed order: colours, weight, style, padding, size, right
// rule, row rules, alignment, left padding. The section heading cells use it; item cells use their
// prebuilt openings instead.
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
    // An explicit alignment wins; otherwise the column's own is used, written "undefined" when
    // absent.
    if (align)
        css_declaration(out, "text-align", *align);
    else
        append_optional_text(out.open("text-align"), column.align);
    // Written after `padding`, so it overrides only the left padding.
    if (padding_left)
        css_declaration(out, "padding-left", *padding_left);
}

namespace {

// What every row of one table shares: the columns drawn and what each shows, the rules, the row
// styles, and the opening of the priced cells (every priced cell of a column has the same style:
// written once, appended per row).
struct TableLayout {
    std::vector<LinesTableColumn> columns;
    std::vector<Field> fields;
    // Sum of the column widths that are set, used for the header's percentage shares.
    double total_width = 0;
    // In section headings the reference and designation cells make one title cell when they sit
    // side by side: [lo, hi].
    bool merged = false;
    std::size_t lo = 0;
    std::size_t hi = 0;
    TableBorders borders;
    // Only the lines tables and the invoice table show the unit beside the quantity.
    bool quantity_with_unit = false;
    RowStyle header, line, section, subtotal, text;
    // One "<td style=…>" opening per column, index for index with `columns`.
    std::vector<std::string> priced_cell_open;

    // Every column but the last draws the column rule on its right.
    const std::string& right_border(std::size_t i) const {
        static const std::string none = "none";
        return i + 1 < columns.size() ? borders.column : none;
    }
};

// Fills in one pass over the columns everything the rows share, then the row styles. `fields`
// stays index for index with `columns`.
TableLayout table_layout(KindIndex kind, const LinesTableConfig& config) {
    TableLayout t;
    t.columns = lines_table_columns(kind, config);
    const std::size_t n = t.columns.size();
    t.fields.reserve(n);
    std::optional<std::size_t> reference, designation;
    bool unit_shown = false;
    for (std::size_t i = 0; i < n; ++i) {
        // Columns without a width add nothing to the total.
        if (t.columns[i].width)
            t.total_width += *t.columns[i].width;
        t.fields.push_back(field_of(t.columns[i].key));
        // Only the first reference column and the first designation column count for merging.
        if (t.fields[i] == Field::Reference && !reference)
            reference = i;
        if (t.fields[i] == Field::Designation && !designation)
            designation = i;
        unit_shown = unit_shown || t.fields[i] == Field::Unit;
    }
    // Designation at 1 and reference at 2 merge with lo 1 and hi 2; columns that are not adjacent
    // never merge.
    t.merged = reference && designation &&
               (*reference + 1 == *designation || *designation + 1 == *reference);
    if (t.merged) {
        t.lo = std::min(*reference, *designation);
        t.hi = std::max(*reference, *designation);
    }
    t.borders = table_borders(config);
    // The quantity carries its unit only when no unit column shows and the table is not the quote
    // table.
    t.quantity_with_unit = !unit_shown && kind != KindIndex::QuoteLinesTable;
    t.header = row_style(config, "header");
    t.line = row_style(config, "line");
    t.section = row_style(config, "section");
    t.subtotal = row_style(config, "subtotal");
    t.text = row_style(config, "text");

    // Every priced row uses the same line style, so each column's opening is built and escaped
    // once here and copied for each row.
    t.priced_cell_open.resize(n);
    CssDeclarations style;
    for (std::size_t i = 0; i < n; ++i) {
        style.clear();
        append_optional_text(style.open("text-align"), t.columns[i].align);
        css_declaration(style, "padding", "1.5px 3px");
        append_row_look(style, t.line);
        css_declaration(style, "border-right", t.right_border(i));
        append_row_rules(style, t.line, t.borders);
        t.priced_cell_open[i] = "<td";
        append_style_attr(t.priced_cell_open[i], style);
        t.priced_cell_open[i] += '>';
    }
    return t;
}

// The italic notice above a table that goes on from an earlier page.
std::string continuation_style(const LinesTableConfig& config) {
    CssDeclarations style;
    // Uses the header settings raw: an absent colour or size is written "undefined", unlike the
    // header row, which has defaults.
    append_optional_text(style.open("background-color") += '#', config.header_bg_color);
    append_optional_text(style.open("color") += '#', config.header_text_color);
    append_optional_number(style.open("font-size"), config.header_font_size) += "px";
    css_declaration(style, "font-style", "italic");
    css_declaration(style, "padding", "2px 3px");
    return std::string(style.joined());
}

// The header row: one cell per column, its width a share of the columns' total width.
void append_header_row(std::string& out, const TableLayout& t) {
    // Each header cell's style is built afresh, unlike priced cells, because its width differs per
    // column.
    const std::size_t n = t.columns.size();
    const RowStyle& header = t.header;
    CssDeclarations style;
    out += "<tr>";
    for (std::size_t i = 0; i < n; ++i) {
        const LinesTableColumn& column = t.columns[i];
        style.clear();
        if (header.background)
            style.open("background-color") += '#' + *header.background;
        if (header.text_color)
            style.open("color") += '#' + *header.text_color;
        std::string& width = style.open("width");
        // With a total, each share is width / total × 100: in the quote defaults the designation's
        // 244 of 664 gives about 36.75%. With no widths at all, the n columns share evenly, 4
        // columns giving 25% each.
        if (t.total_width > 0)
            append_number(width, column.width ? *column.width / t.total_width * 100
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
        css_declaration(style, "border-right", t.right_border(i));
        append_row_rules(style, header, t.borders);
        css_declaration(style, "white-space", "normal");
        css_declaration(style, "overflow-wrap", "break-word");
        css_declaration(style, "line-height", "1.1");
        out += "<th";
        append_style_attr(out, style);
        out += '>';
        append_opt_escaped(out, &column.label);
        out += "</th>";
    }
    out += "</tr>";
}

// Opens a row that carries its line's id, so that the print view can measure it.
void open_line_row(std::string& out, const std::optional<std::string>& id) {
    // The tag is left open so that the caller can add a style before closing it.
    out += "<tr";
    if (id) {
        out += " data-line-id=\"";
        append_escaped(out, *id);
        out += '"';
    }
}

// A section's heading row, carrying its line id: its title (across the reference and designation
// cells when they are merged), and its amounts in the subtotal style.
void append_section_row(std::string& out, const TableLayout& t,
                        const donnees::SectionRenderData& section, std::string_view padding) {
    CssDeclarations style;
    // The heading row carries the section's id like an item row, but has no row background of its
    // own.
    open_line_row(out, section.id);
    out += '>';
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        // The second merged cell is covered by the first cell's colSpan.
        if (t.merged && i == t.hi)
            continue;
        style.clear();
        if (t.merged && i == t.lo) {
            // The merged cell takes the rule of its right-hand column, lo + 1, which is hi.
            cell_style(style, t.section, t.columns[i], "left", t.right_border(t.lo + 1), padding,
                       t.borders);
            out += "<td colSpan=\"2\"";
            append_style_attr(out, style);
            out += '>';
            append_escaped(out, section.section);
            out += "</td>";
            continue;
        }
        const std::optional<std::string>* amount = section_amount(section, t.fields[i]);
        // Amount columns take the subtotal look; the rest keep the section look and stay empty.
        cell_style(style, amount ? t.subtotal : t.section, t.columns[i], std::nullopt,
                   t.right_border(i), std::nullopt, t.borders);
        out += "<td";
        append_style_attr(out, style);
        out += '>';
        append_opt_escaped(out, amount);
        out += "</td>";
    }
    out += "</tr>";
}

// One item's row, carrying its line id for measuring: a text line across the whole row, or a
// priced line's cells. `rank` counts the section's items from 0, for the stripes.
void append_item_row(std::string& out, const TableLayout& t, const LinesTableConfig& config,
                     const donnees::LineRenderData& item, std::size_t rank,
                     std::string_view padding) {
    CssDeclarations style;
    std::string& background = style.open("background-color");
    // Stripes restart in each section: the second, fourth and later even-placed items get
    // striped_color, written "#undefined" when absent. All other rows are transparent.
    if (config.striped_rows == true && rank % 2 == 1)
        append_optional_text(background += '#', config.striped_color);
    else
        background += "transparent";
    open_line_row(out, item.id);
    append_style_attr(out, style);
    out += '>';

    // A text line is one cell across every column. Pre-wrap keeps its designation's line breaks,
    // and the section's padding indents it.
    if (item.is_text == true) {
        style.clear();
        css_declaration(style, "text-align", "left");
        css_declaration(style, "padding", "1.5px 3px");
        css_declaration(style, "padding-left", padding);
        append_row_look(style, t.text);
        css_declaration(style, "white-space", "pre-wrap");
        append_row_rules(style, t.text, t.borders);
        out += "<td colSpan=\"";
        // The count goes through append_number, so eight columns write "8".
        append_number(out, static_cast<double>(t.columns.size())) += '"';
        append_style_attr(out, style);
        out += '>';
        append_opt_escaped(out, &item.designation);
        out += "</td></tr>";
        return;
    }
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        out += t.priced_cell_open[i];
        // A quantity "3" and unit "m" show "3 m" when both have text; otherwise the quantity shows
        // alone.
        if (t.fields[i] == Field::Quantity && t.quantity_with_unit && has_text(item.qty) &&
            has_text(item.unit)) {
            append_escaped(out, *item.qty);
            out += ' ';
            append_escaped(out, *item.unit);
        } else {
            append_opt_escaped(out, item_text(item, t.fields[i]));
        }
        out += "</td>";
    }
    out += "</tr>";
}

} // namespace

LinesTableMarkup lines_table_markup(const kinds::KnownElement& element,
                                    const RenderContext& context) {
    // Its callers send it the lines tables only.
    const LinesTableConfig& config = *kinds::lines_table_settings(element.kind);
    // The layout is built once per table and shared by every row.
    const TableLayout t = table_layout(kinds::kind_index(element.kind), config);
    // Filling the page height moves the bottom rule off the table and onto the filler below it.
    const bool fill = config.fill_page_height == true;
    LinesTableMarkup m;

    CssDeclarations style;
    css_declaration(style, "font-family", context.font_family);
    m.style = style.joined();

    // The notice appears only on continuation pages, and only when its text has content.
    if (context.data.is_continuation == true && has_text(config.continuation_text)) {
        m.continuation_style = continuation_style(config);
        m.continuation_text = *config.continuation_text;
    }

    style.clear();
    // Fixed layout lets the header cells' percentage widths set the column widths.
    css_declaration(style, "border-collapse", "collapse");
    append_optional_number(style.open("font-size"), config.header_font_size) += "px";
    css_declaration(style, "table-layout", "fixed");
    push_css_opt(style, "border-top", t.borders.top);
    if (fill)
        css_declaration(style, "border-bottom", "none");
    else
        push_css_opt(style, "border-bottom", t.borders.bottom);
    push_css_opt(style, "border-left", t.borders.left);
    push_css_opt(style, "border-right", t.borders.right);
    m.table_style = style.joined();
    append_header_row(m.header, t);
    style.clear();
    append_optional_number(style.open("font-size"), config.body_font_size) += "px";
    m.body_style = style.joined();

    std::string padding;
    // The padding is recomputed for each section from its level. It indents the merged title cell
    // and text lines, not priced cells, whose openings are prebuilt.
    for (const donnees::SectionRenderData& section : context.data.lines) {
        padding.clear();
        append_padding_left(padding, section.level);
        // An untitled section gets no heading row, but its items are still drawn.
        if (!section.section.empty())
            append_section_row(m.rows, t, section, padding);
        std::size_t rank = 0;
        for (const donnees::LineRenderData& item : section.items)
            append_item_row(m.rows, t, config, item, rank++, padding);
    }

    // The filler repeats the side rules and carries the bottom one.
    if (fill) {
        style.clear();
        push_css_opt(style, "border-left", t.borders.left);
        push_css_opt(style, "border-right", t.borders.right);
        push_css_opt(style, "border-bottom", t.borders.bottom);
        m.filler_style = style.joined();
    }
    return m;
}

namespace {

// Works as append_style_attr does, but for a style held as plain text.
void append_style(std::string& out, std::string_view style) {
    if (style.empty())
        return;
    out += " style=\"";
    append_escaped(out, style);
    out += '"';
}

} // namespace

void append_lines_table(std::string& out, const kinds::KnownElement& element,
                        const RenderContext& context) {
    // All parts are built before any output, then joined in order: the optional notice, the table
    // with its header and rows, and the optional filler.
    const LinesTableMarkup m = lines_table_markup(element, context);
    out += "<div data-testid=\"RenderLinesTable\" class=\"";
    out += lines_table_class;
    out += '"';
    append_style(out, m.style);
    out += '>';
    // Present only when lines_table_markup set it, which happens on continuation pages whose
    // notice has text.
    if (m.continuation_style) {
        out += "<div data-testid=\"RenderLinesTableContinuation\"";
        append_style(out, *m.continuation_style);
        out += '>';
        append_escaped(out, m.continuation_text);
        out += "</div>";
    }
    out += "<table class=\"w-full\"";
    append_style(out, m.table_style);
    out += "><thead>";
    out += m.header;
    out += "</thead><tbody";
    append_style(out, m.body_style);
    out += '>';
    out += m.rows;
    out += "</tbody></table>";
    if (m.filler_style) {
        out += "<div data-testid=\"RenderLinesTableFiller\" class=\"";
        out += lines_table_filler_class;
        out += '"';
        append_style(out, *m.filler_style);
        out += "></div>";
    }
    out += "</div>";
}

// The returning form, for callers that want the markup as a value.
std::string render_lines_table(const kinds::KnownElement& element, const RenderContext& context) {
    std::string out;
    append_lines_table(out, element, context);
    return out;
}

} // namespace ormelis::render
