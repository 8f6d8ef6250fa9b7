/*
 * Builds the totals block of a piece's last page, either as a list of label and amount lines or as
 * a free grid from the template. totals_lines merges the template's variable mappings with the
 * built-in keys, labels and show defaults of totals_keys, then walks the render data's amounts in
 * page order, skipping hidden rows and most absent amounts; append_list turns those lines into
 * table rows. append_grid instead writes the template's own rows, limited to the element's row
 * range, substituting placeholders in cells. append_totals opens the table and chooses between the
 * two.
 */
#include "render/totals.hpp"

#include "render/content_range.hpp"
#include "render/html.hpp"
#include "render/variables.hpp"

#include <array>
#include <cmath>

namespace ormelis::render {

namespace {

using Flag = std::optional<bool> kinds::TotalsSettings::*;
using Amount = std::optional<std::string> donnees::DocumentRenderData::*;

// One built-in totals row: its key in the variable mappings, its default label, whether it shows
// when the template sets no flag, and the settings member holding that flag.
struct TotalsKey {
    std::string_view key;
    std::string_view label;
    bool shown_by_default;
    Flag flag;
};

// In the order of the show flags, which is the order of the rows (not of the lines: the direct
// payments come before their breakdown here, after it on the page). "−" is U+2212.
constexpr std::array<TotalsKey, 18> totals_keys = {{
    {"cumulativeAdvancementHT", "Av. cumulé H.T.", false,
     &kinds::TotalsSettings::show_cumulative_advancement_ht},
    {"previousAdvancementHT", "\u2212 Av. antérieur H.T.", false,
     &kinds::TotalsSettings::show_previous_advancement_ht},
    {"advancementHT", "Avancement H.T.", false, &kinds::TotalsSettings::show_advancement_ht},
    {"advancementTVA", "Avancement T.V.A.", false, &kinds::TotalsSettings::show_advancement_tva},
    {"advancementTTC", "Avancement T.T.C.", false, &kinds::TotalsSettings::show_advancement_ttc},
    {"revisionHT", "+/\u2212 Révision H.T.", false, &kinds::TotalsSettings::show_revision_ht},
    {"revisionTVA", "+/\u2212 Révision T.V.A.", false, &kinds::TotalsSettings::show_revision_tva},
    {"revisionTTC", "+/\u2212 Révision T.T.C.", false, &kinds::TotalsSettings::show_revision_ttc},
    {"ht", "Montant H.T.", true, &kinds::TotalsSettings::show_ht},
    {"tva", "T.V.A.", true, &kinds::TotalsSettings::show_tva},
    {"ttc", "Montant T.T.C.", true, &kinds::TotalsSettings::show_ttc},
    {"deductions", "\u2212 Déductions", true, &kinds::TotalsSettings::show_deductions},
    {"directPayments", "\u2212 Paiements directs", true,
     &kinds::TotalsSettings::show_direct_payments},
    {"directPaymentsBreakdown", "Détail des paiements directs", true,
     &kinds::TotalsSettings::show_direct_payments_breakdown},
    {"creditNotes", "Avoir T.T.C.", false, &kinds::TotalsSettings::show_credit_notes},
    {"warrantyRetention", "Retenue de garantie", false,
     &kinds::TotalsSettings::show_warranty_retention},
    {"netToPay", "Net à payer", true, &kinds::TotalsSettings::show_net_to_pay},
    {"soldeAPayer", "Solde à payer", true, &kinds::TotalsSettings::show_solde_a_payer},
}};

// Written with an ordinary blank, unlike the amounts of the render data.
constexpr std::string_view zero_euros = "0,00 €";

// A page without the chunk flag counts as the last, so an unchunked piece shows its totals.
bool is_last_chunk(const donnees::RenderData& data) {
    return data.is_last_chunk.value_or(true);
}

// The advancement and revision lines mean nothing on these budget categories.
bool hides_progress_lines(const std::optional<std::string>& category) {
    // The category is compared exactly; an absent category keeps the progress lines.
    return category && (*category == "PRAA" || *category == "PRAV" || *category == "PRIM");
}

// Only a row that exists and is visible is returned; a hidden row and an unknown key both give
// null.
const VariableRow* visible_row(std::span<const VariableRow> rows, std::string_view key) {
    const VariableRow* row = find_variable_row(rows, key);
    return row != nullptr && row->visible ? row : nullptr;
}

// An absent amount becomes an empty value cell.
std::string value_or_empty(const std::optional<std::string>& value) {
    return value.value_or(std::string());
}

void append_line_cell(std::string& out, std::string_view cell_class, const CssDeclarations& style,
                      std::string_view text) {
    out += "<td class=\"";
    out += cell_class;
    out += '"';
    append_style_attr(out, style);
    out += '>';
    append_escaped(out, text);
    out += "</td>";
}

// One table row per totals line, label on the left and value on the right, with the same border on
// both cells.
void append_list(std::string& out, const kinds::TotalsSettings& s, const donnees::RenderData& data,
                 std::string_view border) {
    CssDeclarations label_style, value_style;
    for (const TotalsLine& line : totals_lines(s, data)) {
        // Detail lines, such as the previous advancement and the breakdown entries, are drawn at
        // 70% opacity.
        const std::string_view opacity = line.detail ? "0.7" : "1";
        label_style.clear();
        // Only the label cell takes the background colour; the value cell stays unfilled.
        append_optional_text(label_style.open("background-color") += '#', s.bg_color);
        css_declaration(label_style, "border", border);
        // Labels are medium weight and values regular, both turning bold on bold lines.
        css_declaration(label_style, "font-weight", line.bold ? "700" : "500");
        css_declaration(label_style, "opacity", opacity);
        value_style.clear();
        css_declaration(value_style, "border", border);
        css_declaration(value_style, "font-weight", line.bold ? "700" : "400");
        css_declaration(value_style, "opacity", opacity);
        out += "<tr>";
        append_line_cell(out, "px-1.5 py-0.5 font-medium", label_style, line.label);
        append_line_cell(out, "px-1.5 py-0.5 text-right", value_style, line.value);
        out += "</tr>";
    }
}

// The number of columns the grid draws: the template's count, truncated and bounded, so that a
// huge or infinite count neither casts out of range nor allocates without limit.
std::size_t grid_column_count(double columns) {
    // A count of 2.9 gives 2, one of 0.5 or NaN gives 0, and anything at or past the cap gives the
    // cap.
    const double whole = std::trunc(columns);
    if (!(whole >= 1))
        return 0;
    return whole >= static_cast<double>(max_totals_grid_columns) ? max_totals_grid_columns
                                                                 : static_cast<std::size_t>(whole);
}

// Writes a colgroup from the template's column widths, then one table row per grid row in range,
// each padded or cut to n cells.
void append_grid(std::string& out, const kinds::KnownElement& element,
                 const kinds::TotalsSettings& s, const kinds::TotalsGridConfig& grid,
                 const RenderContext& context, std::string_view border) {
    const donnees::RenderData& data = context.data;
    // The caller only checks that the count is above 0, so 0.5 passes and gives n = 0: an empty
    // colgroup and rows without cells.
    const std::size_t n = grid_column_count(*grid.columns);

    std::vector<double> widths;
    // Widths are used only when there is exactly one per column; otherwise every column gets equal
    // weight.
    if (grid.col_widths && grid.col_widths->size() == n)
        widths = *grid.col_widths;
    else
        widths.assign(n, 1);
    double total = 0;
    for (double w : widths)
        total += w;
    // Widths of 2, 1 and 1 give 50%, 25% and 25%; an all-zero list avoids dividing by zero and
    // gives each column 0%.
    if (total == 0)
        total = static_cast<double>(n);
    out += "<colgroup>";
    for (double w : widths) {
        out += "<col style=\"width:";
        append_number(out, 100 * (w / total)) += "%\"/>";
    }
    out += "</colgroup><tbody>";

    // The element's own row range, when the data has one, wins over the data's totals row range.
    std::optional<donnees::RowRange> range = element_content_range(data, element.id);
    if (!range)
        range = data.totals_row_range;
    const auto& rows = *grid.rows;
    const RowSlice slice = rows_in_range(range, rows.size());
    // The placeholders' values are worked out once for the whole grid, and only if a cell has one.
    std::optional<VariableValues> values;
    CssDeclarations style;
    for (std::size_t r = slice.first; r < slice.last; ++r) {
        const kinds::TotalsGridRow& row = rows[r];
        out += "<tr>";
        for (std::size_t i = 0; i < n; ++i) {
            style.clear();
            // A row's own colour fills every cell; without one, only the first column takes the
            // block's background colour.
            if (row.bg_color)
                style.open("background-color") += '#' + *row.bg_color;
            else if (i == 0)
                append_optional_text(style.open("background-color") += '#', s.bg_color);
            css_declaration(style, "border", border);
            css_declaration(style, "font-weight", row.bold.value_or(false) ? "700" : "400");
            css_declaration(style, "text-align", i == 0 ? "left" : "right");
            if (row.border_top.value_or(false))
                css_declaration(style, "border-top", "0.75px solid #000");
            if (row.border_bottom.value_or(false))
                css_declaration(style, "border-bottom", "0.75px solid #000");
            // Missing cells, or rows shorter than the column count, give empty cells; cells past
            // the column count are never shown.
            const std::string_view cell =
                row.cells && i < row.cells->size() ? std::string_view((*row.cells)[i]) : "";
            out += "<td class=\"px-1.5 py-0.5\"";
            append_style_attr(out, style);
            out += '>';
            // A cell without "{{" is escaped directly, skipping the values' computation.
            if (cell.find("{{") == std::string_view::npos) {
                append_escaped(out, cell);
            } else {
                if (!values)
                    values = variable_values(data);
                // Values go in unescaped and the substituted cell is escaped once, so markup in a
                // cell shows as text, unlike in text blocks.
                append_escaped(out, substitute_variables(cell, *values, ValueEscape::None));
            }
            out += "</td>";
        }
        out += "</tr>";
    }
}

} // namespace

// A linear search over the built-in keys; an unknown key gives an empty view.
std::string_view totals_default_label(std::string_view key) {
    for (const TotalsKey& k : totals_keys)
        if (k.key == key)
            return k.label;
    return {};
}

void push_total_line(std::vector<TotalsLine>& lines, const VariableRow* row,
                     const std::optional<std::string>& value, Bold bold, Detail detail) {
    // A line needs a visible row and a non-empty amount; otherwise nothing is added.
    if (row == nullptr || !row->visible || !has_text(value))
        return;
    lines.push_back(TotalsLine{row->label, *value, bold == Bold::Yes, detail == Detail::Yes});
}

std::vector<TotalsLine> totals_lines(const kinds::TotalsSettings& s,
                                     const donnees::RenderData& data) {
    std::array<DefaultLabel, totals_keys.size()> defaults;
    std::array<ShowFlag, totals_keys.size()> flags;
    for (std::size_t i = 0; i < totals_keys.size(); ++i) {
        const TotalsKey& k = totals_keys[i];
        defaults[i] = {k.key, k.label};
        // With show_tva unset, "tva" shows; with show_credit_notes unset, "creditNotes" does not.
        flags[i] = {k.key, (s.*k.flag).value_or(k.shown_by_default)};
    }
    const std::vector<VariableRow> rows =
        merge_variable_mappings(s.variable_mappings, defaults, flags);
    auto row = [&](std::string_view key) { return find_variable_row(rows, key); };
    const donnees::DocumentRenderData& doc = data.document;
    std::vector<TotalsLine> lines;

    // Both the advancement and the revision lines sit under this test.
    if (!hides_progress_lines(data.budget_category_id)) {
        push_total_line(lines, row("cumulativeAdvancementHT"), doc.amount_cumulative_advancement_ht,
                        Bold::No, Detail::No);
        push_total_line(lines, row("previousAdvancementHT"), doc.amount_previous_advancement_ht,
                        Bold::No, Detail::Yes);
        push_total_line(lines, row("advancementHT"), doc.amount_advancement_ht, Bold::No,
                        Detail::No);
        push_total_line(lines, row("advancementTVA"), doc.amount_advancement_tva, Bold::No,
                        Detail::No);
        push_total_line(lines, row("advancementTTC"), doc.amount_advancement_ttc, Bold::No,
                        Detail::No);
        // A revision tag "R1" turns "+/− Révision H.T." into "+/− Révision H.T. R1"; custom labels
        // get the suffix too.
        std::string suffix;
        if (has_text(doc.revision_tag))
            suffix = ' ' + *doc.revision_tag;
        const std::pair<std::string_view, Amount> revisions[] = {
            {"revisionHT", &donnees::DocumentRenderData::amount_revision_ht},
            {"revisionTVA", &donnees::DocumentRenderData::amount_revision_tva},
            {"revisionTTC", &donnees::DocumentRenderData::amount_revision_ttc},
        };
        for (const auto& [key, amount] : revisions)
            if (const VariableRow* r = visible_row(rows, key); r && has_text(doc.*amount))
                lines.push_back(TotalsLine{r->label + suffix, *(doc.*amount), false, false});
    }

    // Unlike most lines, HT, TVA and TTC show even when their amount is absent.
    if (const VariableRow* r = visible_row(rows, "ht"))
        lines.push_back(TotalsLine{r->label, value_or_empty(doc.amount_ht), false, false});
    if (const VariableRow* r = visible_row(rows, "tva")) {
        // With zero or one VAT band there is one line carrying the overall rate label; with two or
        // more, one line per band, each labelled with its rate.
        if (data.vat_bands.size() < 2) {
            std::string label = r->label;
            if (has_text(doc.vat_percent_label))
                label += " (" + *doc.vat_percent_label + ')';
            lines.push_back(
                TotalsLine{std::move(label), value_or_empty(doc.amount_tva), false, false});
        } else {
            for (const donnees::VatBandRenderData& band : data.vat_bands)
                lines.push_back(
                    TotalsLine{r->label + " (" + band.rate + ')', band.amount, false, false});
        }
    }
    // TTC is the only bold line of the three.
    if (const VariableRow* r = visible_row(rows, "ttc"))
        lines.push_back(TotalsLine{r->label, value_or_empty(doc.amount_ttc), true, false});

    push_total_line(lines, row("deductions"), doc.amount_deductions, Bold::No, Detail::No);

    bool breakdown_shown = false;
    const auto& breakdown = doc.direct_payments_breakdown;
    if (const VariableRow* r = visible_row(rows, "directPaymentsBreakdown");
        r && breakdown && !breakdown->empty()) {
        std::string label;
        // Only the default label is rewritten with a count: 1 entry gives "Dont 1 paiement direct
        // :", 3 give "Dont 3 paiements directs :"; a custom label is kept as written.
        if (r->label == totals_default_label("directPaymentsBreakdown")) {
            const std::size_t n = breakdown->size();
            const std::string_view plural = n >= 2 ? "s" : "";
            label = "Dont " + std::to_string(n) + " paiement";
            label.append(plural);
            label += " direct";
            label.append(plural);
            label += " :";
        } else {
            label = r->label;
        }
        // The heading line has no amount; it and each entry are detail lines, drawn faded in the
        // list.
        lines.push_back(TotalsLine{std::move(label), std::string(), false, true});
        for (const donnees::BreakdownRenderData& entry : *breakdown)
            lines.push_back(TotalsLine{entry.name, entry.amount, false, true});
        breakdown_shown = true;
    }
    if (const VariableRow* r = visible_row(rows, "directPayments");
        r && has_text(doc.amount_direct_payments)) {
        // Under its own breakdown the total reads as the sum of the entries above it.
        const bool sums_breakdown =
            breakdown_shown && r->label == totals_default_label("directPayments");
        lines.push_back(TotalsLine{sums_breakdown ? std::string("Totalisant") : r->label,
                                   *doc.amount_direct_payments, false, false});
    }

    // Credit notes and warranty retention show zero euros when their amount is absent, rather than
    // dropping out.
    if (const VariableRow* r = visible_row(rows, "creditNotes"))
        lines.push_back(TotalsLine{
            r->label, doc.amount_credit_notes.value_or(std::string(zero_euros)), false, false});
    if (const VariableRow* r = visible_row(rows, "warrantyRetention"))
        lines.push_back(TotalsLine{r->label,
                                   doc.amount_warranty_retention.value_or(std::string(zero_euros)),
                                   false, false});

    // The two payable totals close the list in bold.
    push_total_line(lines, row("netToPay"), doc.amount_net_to_pay, Bold::Yes, Detail::No);
    push_total_line(lines, row("soldeAPayer"), doc.amount_solde_a_payer, Bold::Yes, Detail::No);
    return lines;
}

void append_totals(std::string& out, const kinds::KnownElement& element,
                   const RenderContext& context) {
    // Nothing at all is written on a page before the last, not even the table.
    if (!is_last_chunk(context.data))
        return;
    // The element must hold a Totals kind; std::get throws bad_variant_access otherwise.
    const auto& s = std::get<kinds::Totals>(element.kind).settings;
    // Only border style "solid" draws cell borders; any other value, or none, draws none.
    const std::string_view border =
        s.border_style && *s.border_style == "solid" ? "0.5px solid #d1d5db" : "none";

    CssDeclarations style;
    append_optional_number(style.open("font-size"), s.font_size) += "px";
    append_optional_text(style.open("color") += '#', s.text_color);
    css_declaration(style, "font-family", context.font_family);
    css_declaration(style, "border-collapse", "collapse");
    out += "<table data-testid=\"RenderTotals\" class=\"w-full\"";
    append_style_attr(out, style);
    out += '>';

    const auto& grid = s.grid;
    // NaN is not greater than 0: such a grid falls back to the list.
    if (grid && grid->columns && *grid->columns > 0 && grid->rows && !grid->rows->empty()) {
        append_grid(out, element, s, *grid, context, border);
    } else {
        // The grid writes its own colgroup and tbody; the list needs only the tbody opened here,
        // and both share the closing tags below.
        out += "<tbody>";
        append_list(out, s, context.data, border);
    }
    out += "</tbody></table>";
}

} // namespace ormelis::render
