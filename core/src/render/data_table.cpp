/*
 * Draws a data-table element. Its settings name one of five catalogue sources, each a path into
 * the page's JSON value that ends on an array of rows; for "lines", the rows are the "items" of
 * each entry. The page's content range chooses the rows drawn. In each cell, the column's template
 * has its "row." spans filled from the row, formatted by the source's field formats. After that,
 * its {{ }} placeholders get the piece's values, and its data-variable spans are filled last.
 * data_sources lists the same catalogue as JSON, so the two cannot disagree.
 */
#include "render/data_table.hpp"

#include "format.hpp"
#include "render/content_range.hpp"
#include "render/html.hpp"
#include "render/iso_date.hpp"
#include "render/rich_text.hpp"
#include "render/variables.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace ormelis::render {

namespace {

// Each path is walked member by member from the root of the page's JSON value.
constexpr std::string_view lines_path[] = {"lines"};
constexpr std::string_view previous_invoices_path[] = {"recap", "previousInvoices"};
constexpr std::string_view guarantees_path[] = {"recap", "guarantees"};
constexpr std::string_view beneficiaries_path[] = {"recap", "beneficiaries"};
constexpr std::string_view vat_bands_path[] = {"vatBands"};

// Only "currency", "date" and "percent" change a cell. The "lines" and "vatBands" fields are all
// "text", so their values print as json_value_text writes them.
constexpr DataSourceField lines_fields[] = {
    {"ref", "Réf.", "text"},      {"designation", "Désignation", "text"},
    {"unit", "Unité", "text"},    {"qty", "Qté", "text"},
    {"pu", "P.U. HT", "text"},    {"vat", "TVA", "text"},
    {"ht", "Montant HT", "text"}, {"ttc", "Montant TTC", "text"},
};
constexpr DataSourceField previous_invoices_fields[] = {
    {"code", "N°", "text"},
    {"closingDate", "Date", "date"},
    {"amountHT", "Montant HT", "currency"},
    {"amountVAT", "TVA", "currency"},
};
constexpr DataSourceField guarantees_fields[] = {
    {"code", "Référence", "text"},
    {"date", "Date", "date"},
    {"amount", "Montant", "currency"},
};
constexpr DataSourceField beneficiaries_fields[] = {
    {"name", "Nom", "text"},
    {"siret", "SIRET", "text"},
    {"monthHT", "HT du mois", "currency"},
    {"cumulHT", "HT cumulé", "currency"},
};
constexpr DataSourceField vat_bands_fields[] = {
    {"rate", "Taux", "text"},
    {"base", "Base HT", "text"},
    {"amount", "Montant TVA", "text"},
};

// data_sources lists the sources in this order. "lines" is the only one whose rows are flattened
// from each entry's "items".
constexpr std::array<DataSource, 5> catalogue = {{
    {"lines", "Lignes du document", lines_path, true, lines_fields},
    {"previousInvoices", "Factures antérieures", previous_invoices_path, false,
     previous_invoices_fields},
    {"guarantees", "Cautions / garanties", guarantees_path, false, guarantees_fields},
    {"beneficiaries", "Bénéficiaires", beneficiaries_path, false, beneficiaries_fields},
    {"vatBands", "Bandes de TVA", vat_bands_path, false, vat_bands_fields},
}};

// An unset or unknown key gives no source, and the table is drawn with no rows.
const DataSource* find_source(const std::optional<std::string>& key) {
    if (!key)
        return nullptr;
    for (const DataSource& source : catalogue)
        if (source.key == *key)
            return &source;
    return nullptr;
}

// The rows the source names in the render data's JSON value, in order; none when the path
// breaks or does not end on an array.
std::vector<const json::Value*> source_rows(const DataSource& source, const json::Value& root) {
    std::vector<const json::Value*> rows;
    const json::Value* current = &root;
    for (std::string_view name : source.path) {
        // A null from json::member at any step ends the walk with no rows.
        current = json::member(*current, name);
        if (current == nullptr)
            return rows;
    }
    if (!current->is_array())
        return rows;
    for (const json::Value& entry : *current) {
        // With flattening, an entry whose "items" is absent or not an array adds no rows.
        if (!source.flatten_items) {
            rows.push_back(&entry);
            continue;
        }
        const json::Value* items = json::member(entry, "items");
        if (items == nullptr || !items->is_array())
            continue;
        for (const json::Value& item : *items)
            rows.push_back(&item);
    }
    return rows;
}

// A whole text read as a floating-point number, or NaN: digits with an optional sign, point and
// exponent, or the words for infinity and not-a-number. The empty text is not a number.
double number_from_text(std::string_view text) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    std::string_view digits = text;
    // std::from_chars refuses a leading '+', so a single one is dropped first. "+-5" and a lone
    // "+" keep it, so they fail and read as NaN.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-')
        digits.remove_prefix(1);
    if (digits.empty())
        return nan;
    double value = 0;
    const char* end = digits.data() + digits.size();
    // Trailing text fails the whole read, so "12 €" and " 12" are NaN.
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (ptr != end)
        return nan;
    // A negative exponent marks an underflow: "1e400" reads as +infinity, "-1e-400" as -0.0.
    if (ec == std::errc::result_out_of_range) {
        // Too large a magnitude is an infinity; too small a one is zero.
        const bool negative = digits.front() == '-';
        const std::size_t e = digits.find_first_of("eE");
        const bool tiny =
            e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return negative ? -magnitude : magnitude;
    }
    if (ec != std::errc())
        return nan;
    return value;
}

// "2024-03-05" (and whatever follows a "T") as 05/03/2024 when it has exactly three parts and a
// real month and day; any other text unchanged.
std::string date_text(std::string text) {
    const auto date = read_iso_date(text);
    if (!date || date->more_parts)
        return text;
    const int month = date->month_number();
    const int day = date->day_number();
    // The day is checked only against 1–31, so "2024-13-01" comes back unchanged but "2024-02-31"
    // is still turned into a French date.
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return text;
    return french_date(*date);
}

// No source, or a key the source does not list, gives the empty format, which data_cell_value_text
// prints as plain text.
std::string_view field_format(const DataSource* source, std::string_view key) {
    if (source == nullptr)
        return {};
    for (const DataSourceField& field : source->fields)
        if (field.key == key)
            return field.format;
    return {};
}

json::Value source_value(const DataSource& source) {
    // "flattenItems" appears only when it is true, so a source without flattening has no such
    // member.
    json::Value object = json::Value::object();
    object["key"] = source.key;
    object["label"] = source.label;
    json::Value path = json::Value::array();
    for (std::string_view member : source.path)
        path.push_back(member);
    object["path"] = std::move(path);
    if (source.flatten_items)
        object["flattenItems"] = true;
    json::Value fields = json::Value::array();
    for (const DataSourceField& field : source.fields)
        fields.push_back({{"key", field.key}, {"label", field.label}, {"format", field.format}});
    object["fields"] = std::move(fields);
    return object;
}

// A column's opening cell tag, the same for every row, up to its end, which comes with the
// cell's content.
std::string cell_open(const kinds::DataTableColumn& column, std::string_view border) {
    // Built once per column and reused for every row, since the tag depends only on the column and
    // the border.
    CssDeclarations style;
    append_optional_text(style.open("text-align"), column.align);
    css_declaration(style, "padding", "1.5px 3px");
    css_declaration(style, "border", border);
    std::string out = "<td";
    append_style_attr(out, style);
    return out;
}

} // namespace

json::Value data_sources() {
    json::Value out = json::Value::array();
    for (const DataSource& source : catalogue)
        out.push_back(source_value(source));
    return out;
}

// A missing or null value prints as nothing. For currency, a number or a numeric string such as
// "12345" is taken as centimes. Anything else becomes NaN, which is still passed to the euro
// formatter. A percent is the plain text with " %", so 20 prints "20 %".
std::string data_cell_value_text(const json::Value* value, std::string_view format) {
    if (value == nullptr || value->is_null())
        return {};
    if (format == "currency") {
        double cents = std::numeric_limits<double>::quiet_NaN();
        if (value->is_number())
            cents = value->get<double>();
        else if (value->is_string())
            cents = number_from_text(value->get_ref<const std::string&>());
        return donnees::format_euros_from_cents(cents);
    }
    std::string text = json_value_text(value);
    if (format == "date")
        return date_text(std::move(text));
    if (format == "percent")
        text += " %";
    return text;
}

void append_data_table(std::string& out, const kinds::KnownElement& element,
                       const RenderContext& context) {
    const kinds::DataTableSettings& s = std::get<kinds::DataTable>(element.kind).settings;
    const DataSource* source = find_source(s.data_source);
    std::vector<const json::Value*> rows;
    // Without a source, rows stays empty and only the empty-row message is drawn.
    if (source != nullptr)
        rows = source_rows(*source, context.data_json);
    const RowSlice slice =
        rows_in_range(element_content_range(context.data, element.id), rows.size());

    static const std::vector<kinds::DataTableColumn> no_columns;
    const std::vector<kinds::DataTableColumn>& columns = s.columns ? *s.columns : no_columns;
    // Widths are shares of the sum, and columns without a width add nothing: widths 2, 1 and 1
    // give 50%, 25% and 25%. A sum of 0 becomes 1 so that no division by zero occurs.
    double total_width = 0;
    for (const kinds::DataTableColumn& column : columns)
        if (column.width)
            total_width += *column.width;
    if (total_width == 0)
        total_width = 1;
    // Any border style other than "solid" draws no borders, on both the header and body cells.
    const bool solid = s.style.border_style == "solid";

    CssDeclarations style;
    css_declaration(style, "font-family", context.font_family);
    css_declaration(style, "border-collapse", "collapse");
    append_optional_number(style.open("font-size"), s.style.body_font_size) += "px";
    out += "<table data-testid=\"RenderDataTable\" class=\"w-full\"";
    append_style_attr(out, style);
    out += "><thead><tr>";

    for (const kinds::DataTableColumn& column : columns) {
        // One declaration list is cleared and reused for every header cell.
        style.clear();
        // A column without width shares nothing: NaN%, which the browser drops.
        const double width = column.width.value_or(std::numeric_limits<double>::quiet_NaN());
        append_number(style.open("width"), width / total_width * 100) += '%';
        append_optional_text(style.open("background-color") += '#', s.style.header_bg_color);
        append_optional_text(style.open("color") += '#', s.style.header_text_color);
        append_optional_number(style.open("font-size"), s.style.header_font_size) += "px";
        css_declaration(style, "font-weight", "600");
        append_optional_text(style.open("text-align"), column.align);
        css_declaration(style, "padding", "1.5px 3px");
        css_declaration(style, "border", solid ? "0.5px solid #d1d5db" : "none");
        out += "<th";
        append_style_attr(out, style);
        out += '>';
        if (column.header)
            append_escaped(out, *column.header);
        out += "</th>";
    }
    out += "</tr></thead><tbody>";

    std::vector<std::string> cell_opens;
    cell_opens.reserve(columns.size());
    for (const kinds::DataTableColumn& column : columns)
        cell_opens.push_back(cell_open(column, solid ? "0.5px solid #e5e7eb" : "none"));
    // The placeholders' values are built once per table, and only if a cell holds one.
    std::optional<VariableValues> variables;
    // rows_in_range keeps slice.last at or below rows.size(), so every r indexes a row.
    for (std::size_t r = slice.first; r < slice.last; ++r) {
        const json::Value& row = *rows[r];
        out += "<tr>";
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string_view cell_template =
                columns[c].cell_template ? std::string_view(*columns[c].cell_template) : "";
            // Each "row." span asks for a member of the row by name; a member the row lacks gives
            // empty text.
            std::string cell =
                replace_variable_spans(cell_template, "row.", [&](std::string_view name) {
                    return data_cell_value_text(json::member(row, name),
                                                field_format(source, name));
                });
            // The piece's values land inside markup: they are escaped on the way in.
            if (cell.find("{{") != std::string::npos) {
                // Built at most once, and only when some cell still holds "{{" after its row spans
                // are filled.
                if (!variables)
                    variables = variable_values(context.data);
                cell = substitute_variables(cell, *variables, ValueEscape::Html);
            }
            out += cell_opens[c];
            // Data-variable spans are filled last, after the row values and the {{ }}
            // placeholders.
            append_rich_text(out, fill_data_variable_spans(cell, context.data_json),
                             context.rich_text);
            out += "</td>";
        }
        out += "</tr>";
    }

    // An empty slice, whether from no source, no rows or a range that keeps none, draws one
    // message row. It spans every column, and at least one so that colSpan is never 0.
    if (slice.first == slice.last) {
        out += "<tr><td colSpan=\"";
        append_number(out, static_cast<double>(std::max<std::size_t>(columns.size(), 1)));
        out += "\" style=\"padding:4px;text-align:center;color:#9ca3af\">";
        if (has_text(s.empty_text))
            append_escaped(out, *s.empty_text);
        else
            out += "—";
        out += "</td></tr>";
    }
    out += "</tbody></table>";
}

} // namespace ormelis::render
