#pragma once

#include "kinds/block_settings.hpp"

#include "json/record.hpp"
#include <map>
#include <optional>
#include <string>
#include <vector>

// The settings records of the table kinds and the records nested in them. Every key is optional;
// fields are in key order, the order the writers follow.
namespace ormelis::kinds {

// Flattened into 24 table kinds: its keys sit among the kind's own, at the place of `style`.
struct TableStyle {
    std::optional<std::string> header_bg_color;
    std::optional<std::string> header_text_color;
    std::optional<double> header_font_size;
    std::optional<double> body_font_size;
    std::optional<double> font_size;
    // "none" means no rules.
    std::optional<std::string> border_style;

    bool operator==(const TableStyle&) const = default;
    static const json::RecordDesc& json_record();
};

// A column definition of a lines table; also part of a piece's data, where `format` and
// `decimals` shape the text of the column's values.
struct LinesTableColumn {
    std::optional<std::string> key;
    std::optional<std::string> label;
    // Only true shows the column.
    std::optional<bool> visible;
    // Relative: the shown columns share the table's width in proportion.
    std::optional<double> width;
    std::optional<std::string> align;
    std::optional<double> padding;
    std::optional<std::string> format;
    std::optional<double> decimals;
    json::Extra extra;

    bool operator==(const LinesTableColumn&) const = default;
    static const json::RecordDesc& json_record();
};

// The style of one row kind: "header", "section", "subtotal", "text" or "line".
struct LinesTableRowStyle {
    std::optional<std::string> bg_color;
    std::optional<std::string> text_color;
    std::optional<double> font_size;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> border_top;
    std::optional<bool> border_bottom;

    bool operator==(const LinesTableRowStyle&) const = default;
    static const json::RecordDesc& json_record();
};

struct LinesTableBorderSides {
    std::optional<bool> top;
    std::optional<bool> bottom;
    std::optional<bool> left;
    std::optional<bool> right;
    std::optional<bool> inner;
    std::optional<bool> inner_horizontal;
    std::optional<bool> inner_vertical;

    bool operator==(const LinesTableBorderSides&) const = default;
    static const json::RecordDesc& json_record();
};

struct LinesTableBorderConfig {
    std::optional<std::string> color;
    std::optional<double> width;
    std::optional<LinesTableBorderSides> sides;

    bool operator==(const LinesTableBorderConfig&) const = default;
    static const json::RecordDesc& json_record();
};

struct LineFilter {
    std::optional<bool> include_sections;
    std::optional<bool> include_billable;
    std::optional<bool> include_free_text;

    bool operator==(const LineFilter&) const = default;
    static const json::RecordDesc& json_record();
};

// The settings of the three lines tables, read and written at the element's level. It has its
// own header and body keys and no "fontSize".
struct LinesTableConfig {
    std::optional<std::vector<LinesTableColumn>> columns;
    std::optional<std::vector<std::string>> column_order;
    std::optional<std::map<std::string, LinesTableRowStyle>> row_styles;
    std::optional<std::string> header_bg_color;
    std::optional<std::string> header_text_color;
    std::optional<double> header_font_size;
    std::optional<double> body_font_size;
    std::optional<std::string> border_style;
    std::optional<LinesTableBorderConfig> border;
    std::optional<bool> striped_rows;
    std::optional<std::string> striped_color;
    std::optional<bool> show_title_numbering;
    std::optional<bool> show_metric_detail;
    std::optional<std::string> section_bg_color;
    std::optional<std::string> section_text_color;
    std::optional<std::string> continuation_text;
    std::optional<LineFilter> line_filter;
    std::optional<bool> fill_page_height;

    bool operator==(const LinesTableConfig&) const = default;
    static const json::RecordDesc& json_record();
};

// One row of the totals grid; its cells carry the piece's placeholders.
struct TotalsGridRow {
    std::optional<std::string> id;
    std::optional<std::vector<std::string>> cells;
    std::optional<bool> bold;
    std::optional<std::string> bg_color;
    std::optional<bool> border_top;
    std::optional<bool> border_bottom;
    json::Extra extra;

    bool operator==(const TotalsGridRow&) const = default;
    static const json::RecordDesc& json_record();
};

struct TotalsGridConfig {
    std::optional<double> columns;
    std::optional<std::vector<double>> col_widths;
    std::optional<std::vector<TotalsGridRow>> rows;

    bool operator==(const TotalsGridConfig&) const = default;
    static const json::RecordDesc& json_record();
};

// "totals": no table style, and members it does not know are skipped.
struct TotalsSettings {
    std::optional<bool> show_cumulative_advancement_ht;
    std::optional<bool> show_previous_advancement_ht;
    std::optional<bool> show_advancement_ht;
    std::optional<bool> show_advancement_tva;
    std::optional<bool> show_advancement_ttc;
    std::optional<bool> show_revision_ht;
    std::optional<bool> show_revision_tva;
    std::optional<bool> show_revision_ttc;
    std::optional<bool> show_ht;
    std::optional<bool> show_tva;
    std::optional<bool> show_ttc;
    std::optional<bool> show_deductions;
    std::optional<bool> show_direct_payments;
    std::optional<bool> show_direct_payments_breakdown;
    std::optional<bool> show_credit_notes;
    std::optional<bool> show_warranty_retention;
    std::optional<bool> show_net_to_pay;
    std::optional<bool> show_solde_a_payer;
    std::optional<std::string> bg_color;
    std::optional<std::string> text_color;
    std::optional<double> font_size;
    std::optional<std::string> border_style;
    std::optional<VariableMappings> variable_mappings;
    std::optional<TotalsGridConfig> grid;
    // "fixed" keeps the box's height.
    std::optional<std::string> height_mode;
    std::optional<bool> overflow_to_next_page;

    bool operator==(const TotalsSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct DataTableColumn {
    std::optional<std::string> id;
    std::optional<std::string> header;
    std::optional<double> width;
    std::optional<std::string> align;
    // Markup whose spans with data-variable="row.<key>" receive the row's fields.
    std::optional<std::string> cell_template;
    json::Extra extra;

    bool operator==(const DataTableColumn&) const = default;
    static const json::RecordDesc& json_record();
};

struct MoratoryInterestTableSettings {
    std::optional<std::vector<LinesTableColumn>> columns;
    TableStyle style;
    std::optional<bool> show_period_details;

    bool operator==(const MoratoryInterestTableSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct DataTableSettings {
    // "lines", "previousInvoices", "guarantees", "beneficiaries" or "vatBands".
    std::optional<std::string> data_source;
    std::optional<std::vector<DataTableColumn>> columns;
    TableStyle style;
    std::optional<std::string> empty_text;
    std::optional<std::string> type_key;

    bool operator==(const DataTableSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct ObligationsTableSettings {
    TableStyle style;
    std::optional<bool> show_legal_text;

    bool operator==(const ObligationsTableSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct PersonnelTableSettings {
    std::optional<double> empty_rows;
    TableStyle style;
    std::optional<bool> show_legal_text;
    std::optional<std::string> data_source;

    bool operator==(const PersonnelTableSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct FreeTableSettings {
    std::optional<std::vector<std::string>> headers;
    // Rows need not have the same length.
    std::optional<std::vector<std::vector<std::string>>> rows;
    TableStyle style;

    bool operator==(const FreeTableSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct CommandSummaryFtpTableSettings {
    TableStyle style;
    std::optional<bool> show_category_subtotals;
    std::optional<bool> show_grand_total;

    bool operator==(const CommandSummaryFtpTableSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct AcompteCalculationTableSettings {
    TableStyle style;
    std::optional<bool> show_previous_invoices;
    std::optional<bool> show_adjustments;

    bool operator==(const AcompteCalculationTableSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct PaymentBreakdownTableSettings {
    TableStyle style;
    std::optional<std::string> entreprises_label;
    std::optional<std::string> month_column_label;
    std::optional<std::string> cumul_column_label;
    std::optional<std::string> mandat_label;
    std::optional<std::string> retention_label;
    std::optional<std::string> penalties_label;
    std::optional<std::string> reste_payer_label;
    std::optional<bool> show_retention;
    std::optional<bool> show_penalties;
    std::optional<std::string> titulaire_label;
    std::optional<std::string> subcontractor_label;
    std::optional<std::string> siret_label;
    std::optional<std::string> vat_label;
    std::optional<std::string> iban_label;
    std::optional<std::string> bic_label;
    std::optional<std::string> commitment_label;
    std::optional<bool> show_siret;
    std::optional<bool> show_vat;
    std::optional<bool> show_iban;
    std::optional<bool> show_bic;
    std::optional<bool> show_commitment;

    bool operator==(const PaymentBreakdownTableSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct RevisionSummaryTableSettings {
    TableStyle style;
    std::optional<bool> only_definitive_paid;
    std::optional<bool> show_beneficiary_split;
    std::optional<std::vector<LinesTableColumn>> columns;
    std::optional<std::string> footer_label;

    bool operator==(const RevisionSummaryTableSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct DoeStakeholdersTableSettings {
    TableStyle style;
    std::optional<bool> show_role;
    std::optional<bool> show_lot;
    std::optional<bool> show_contact;

    bool operator==(const DoeStakeholdersTableSettings&) const = default;
    static const json::RecordDesc& json_record();
};

struct DoeAttachmentsListSettings {
    TableStyle style;
    std::optional<bool> show_date;

    bool operator==(const DoeAttachmentsListSettings&) const = default;
    static const json::RecordDesc& json_record();
};

// The readers of one kind's settings from the members an element carries beside its common
// fields; each takes the members its keys name and leaves the rest.
[[nodiscard]] json::Result<TableStyle> read_table_style(const json::Extra& members);
[[nodiscard]] json::Result<LinesTableConfig> read_lines_table_config(const json::Extra& members);
[[nodiscard]] json::Result<PaymentBreakdownTableSettings>
read_payment_breakdown_table(const json::Extra& members);

// A `columns` value that is not null: the list of column definitions.
[[nodiscard]] json::Result<std::vector<LinesTableColumn>>
read_lines_table_column(const json::Value& value);
// A piece's columns, from a value or from text: null is not set. From text, a column's own key
// given twice fails; a retained member given twice keeps its later value.
[[nodiscard]] json::Result<std::optional<std::vector<LinesTableColumn>>>
read_lines_table_column_value(const json::Value& value);
[[nodiscard]] json::Result<std::optional<std::vector<LinesTableColumn>>>
read_lines_table_column_text(json::Source& source);

} // namespace ormelis::kinds
