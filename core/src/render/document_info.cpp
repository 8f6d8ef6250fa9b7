/*
 * Builds the header grid of labelled facts. document_info_rows_filter picks the configured rows to
 * draw and adds the two built-in amount rows when the page asks for amounts and the template
 * places none. document_info_cell turns one row into its raw label and placeholder value.
 * append_document_info pairs neighbouring span-1 rows into two-cell table rows and writes the HTML
 * table. One border string is shared by the table, the rules under each row and the divider inside
 * a pair, and the variable values are computed once per call and handed to every cell.
 */
#include "render/document_info.hpp"

#include "render/html.hpp"

#include <algorithm>
#include <cstdint>

namespace ormelis::render {

namespace {

// The two placeholder texts that mark an amount row. They are compared as whole strings, so a
// variable holding other text around them is not an amount row.
constexpr std::string_view amount_ht = "{{document.amountHT}}";
constexpr std::string_view amount_ttc = "{{document.amountTTC}}";

// False for a row with no variable.
bool is_amount_placeholder(const std::optional<std::string>& variable) {
    return variable && (*variable == amount_ht || *variable == amount_ttc);
}

// Facts that many pieces lack: their rows are left out rather than drawn empty.
bool is_conditional_placeholder(const std::optional<std::string>& variable) {
    static constexpr std::string_view conditional[] = {
        "{{document.originalInvoiceCode}}", "{{document.originalInvoiceDate}}",
        "{{document.sender}}", "{{project.address}}", "{{project.fullAddress}}"};
    // Exact match against the five entries; a row with no variable is never conditional.
    return variable && std::ranges::find(conditional, *variable) != std::end(conditional);
}

// The variable's entry, or nothing when the text is not one of the placeholders.
const Variable* find_variable(std::span<const Variable> variables, std::string_view placeholder) {
    // Compares each entry's placeholder with the text; when two entries share a placeholder, the
    // first one wins.
    const auto it = std::ranges::find(variables, placeholder, &Variable::placeholder);
    return it == variables.end() ? nullptr : &*it;
}

// "Montant HT" and "Montant TTC", each of span 1, added when the page shows amounts and the
// template places none of its own.
std::span<const kinds::DocumentInfoRow> appended_amount_rows() {
    // Static, so the references the filter returns to these rows stay valid after it returns.
    static const kinds::DocumentInfoRow rows[] = {
        {.label = "Montant HT",
         .variable = std::string(amount_ht),
         .visible = true,
         .span = 1,
         .extra = {}},
        {.label = "Montant TTC",
         .variable = std::string(amount_ttc),
         .visible = true,
         .span = 1,
         .extra = {}},
    };
    return rows;
}

// An absent span counts as not 1, so such a row always takes a whole table row.
bool spans_one(const kinds::DocumentInfoRow& row) {
    return row.span && *row.span == 1;
}

// Half gives a 50% width and colSpan 1; Full spans both columns.
enum class CellWidth : std::uint8_t { Full, Half };

void append_cell(std::string& out, const kinds::DocumentInfoRow& row,
                 std::span<const Variable> variables, CellWidth width, std::string_view right) {
    CssDeclarations style;
    if (width == CellWidth::Half)
        css_declaration(style, "width", "50%");
    // The caller chooses the right border: only the left cell of a pair gets the shared border,
    // which draws the divider between the two halves.
    css_declaration(style, "border-right", right);
    out += width == CellWidth::Half ? "<td colSpan=\"1\"" : "<td colSpan=\"2\"";
    out += " class=\"p-1 text-center align-top\"";
    append_style_attr(out, style);
    // document_info_cell returns raw text, so both parts are escaped here.
    const auto [label, value] = document_info_cell(row, variables);
    out += "><div style=\"color:#6b7280\">";
    append_escaped(out, label);
    out += "</div><div class=\"font-medium\">";
    append_escaped(out, value);
    out += "</div></td>";
}

} // namespace

std::vector<std::reference_wrapper<const kinds::DocumentInfoRow>>
document_info_rows_filter(std::span<const kinds::DocumentInfoRow> rows,
                          const donnees::RenderData& data, std::span<const Variable> variables) {
    // An absent flag counts as false.
    const bool show_amounts = data.show_amount_rows == true;
    std::vector<std::reference_wrapper<const kinds::DocumentInfoRow>> shown;
    shown.reserve(rows.size() + 2);
    for (const kinds::DocumentInfoRow& row : rows) {
        // A row whose own flag is unset or false is still drawn when it holds an amount
        // placeholder and the page shows amounts.
        const bool flagged =
            row.visible == true || (show_amounts && is_amount_placeholder(row.variable));
        if (!flagged)
            continue;
        // A conditional row also needs its variable to exist with text; otherwise it is skipped
        // even when flagged visible.
        if (is_conditional_placeholder(row.variable)) {
            const Variable* variable = find_variable(variables, *row.variable);
            if (variable == nullptr || !has_text(variable->value))
                continue;
        }
        shown.emplace_back(row);
    }
    // A template that places its own amount row, even hidden, keeps the built-in ones away.
    const bool has_amount_row = std::ranges::any_of(rows, [](const kinds::DocumentInfoRow& row) {
        return is_amount_placeholder(row.variable);
    });
    // For example, with amounts shown and no amount row configured, the result ends with Montant
    // HT, then Montant TTC.
    if (show_amounts && !has_amount_row)
        shown.insert(shown.end(), appended_amount_rows().begin(), appended_amount_rows().end());
    return shown;
}

std::pair<std::string, std::string> document_info_cell(const kinds::DocumentInfoRow& row,
                                                       std::span<const Variable> variables) {
    // A missing label gives the empty text.
    std::string label = row.label.value_or("");
    const Variable* variable = row.variable ? find_variable(variables, *row.variable) : nullptr;
    // Only an unknown placeholder or an absent value gives "-"; a value that is present but empty
    // is returned as the empty text.
    if (variable == nullptr || !variable->value)
        return {std::move(label), "-"};
    return {std::move(label), *variable->value};
}

void append_document_info(std::string& out, const kinds::DocumentInfoSettings& settings,
                          const RenderContext& context) {
    const VariableValues variables = variable_values(context.data);
    // Stands in for absent rows, so the filter sees an empty span and can still add the amount
    // rows.
    static const std::vector<kinds::DocumentInfoRow> no_rows;
    const auto shown = document_info_rows_filter(settings.rows ? *settings.rows : no_rows,
                                                 context.data, variables);

    // Either "none", or a solid border whose colour text goes after '#' as given, with d1d5db when
    // no colour is set.
    std::string border = "none";
    if (border_is_visible(settings.border_style)) {
        border = "0.5px solid #";
        border += has_text(settings.border_color) ? std::string_view(*settings.border_color)
                                                  : std::string_view("d1d5db");
    }

    // Greedy pairing: two neighbours of span 1 share a table row, anything else stands alone.
    struct TableRow {
        std::size_t first;
        bool paired;
    };
    std::vector<TableRow> table_rows;
    // Trace with spans 1,1,2,1,1,1: this gives {0, paired}, {2, alone}, {3, paired} and {5,
    // alone}. A span-1 row followed by a wider row stands alone.
    for (std::size_t i = 0; i < shown.size();) {
        const bool paired =
            i + 1 < shown.size() && spans_one(shown[i].get()) && spans_one(shown[i + 1].get());
        table_rows.push_back({i, paired});
        i += paired ? 2 : 1;
    }

    CssDeclarations style;
    append_optional_number(style.open("font-size"), settings.font_size) += "px";
    css_declaration(style, "font-family", context.font_family);
    css_declaration(style, "border-collapse", "collapse");
    css_declaration(style, "border", border);
    out += "<table data-testid=\"RenderDocumentInfo\" class=\"w-full\"";
    append_style_attr(out, style);
    out += "><tbody>";
    for (std::size_t r = 0; r < table_rows.size(); ++r) {
        // The table's own border closes the last row: a rule under it would double it.
        out += "<tr style=\"border-bottom:";
        // Escaped because the border colour comes from the settings.
        append_escaped(out, r + 1 < table_rows.size() ? std::string_view(border) : "none");
        out += "\">";
        const TableRow& row = table_rows[r];
        if (row.paired) {
            // The left half carries the border as its right edge, which separates the two cells;
            // the right half has none, so the table's own border closes it.
            append_cell(out, shown[row.first], variables, CellWidth::Half, border);
            append_cell(out, shown[row.first + 1], variables, CellWidth::Half, "none");
        } else {
            append_cell(out, shown[row.first], variables, CellWidth::Full, "none");
        }
        out += "</tr>";
    }
    out += "</tbody></table>";
}

} // namespace ormelis::render
