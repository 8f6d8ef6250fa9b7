/*
 * Defines the field descriptions of the table settings records, plus readers built on them. Each
 * json_record() keeps a constexpr array of field<&member>("key") entries in a function-local
 * static, and the array's order is the key order that reading and both writing paths walk.
 * flatten<&S::style>() splices TableStyle's keys in at that place. record_with_extra binds a
 * record to its `extra` member, which keeps the members no field names. The readers at the end
 * either fill a value-initialized record from an element's loose members or read column lists from
 * a value or from text.
 */
#include "kinds/table_settings.hpp"

namespace ormelis::kinds {

using json::field;
using json::FieldDesc;
using json::flatten;
using json::RecordDesc;

// These six keys are spliced into every kind that flattens `style`, and inside that kind's object
// they keep the order listed here.
const RecordDesc& TableStyle::json_record() {
    using S = TableStyle;
    // The array and the desc built from it are both static constexpr, so they stay valid after
    // json_record() returns and are never rebuilt on later calls.
    static constexpr FieldDesc fields[] = {
        field<&S::header_bg_color>("headerBgColor"),
        field<&S::header_text_color>("headerTextColor"),
        field<&S::header_font_size>("headerFontSize"),
        field<&S::body_font_size>("bodyFontSize"),
        field<&S::font_size>("fontSize"),
        field<&S::border_style>("borderStyle"),
    };
    static constexpr RecordDesc desc{"TableStyle", fields};
    return desc;
}

const RecordDesc& LinesTableColumn::json_record() {
    using S = LinesTableColumn;
    static constexpr FieldDesc fields[] = {
        field<&S::key>("key"),       field<&S::label>("label"),       field<&S::visible>("visible"),
        field<&S::width>("width"),   field<&S::align>("align"),       field<&S::padding>("padding"),
        field<&S::format>("format"), field<&S::decimals>("decimals"),
    };
    // record_with_extra<&S::extra> makes a column object keep members that none of the eight keys
    // above names in `extra`, instead of dropping them.
    static constexpr RecordDesc desc =
        json::record_with_extra<&S::extra>("LinesTableColumn", fields);
    return desc;
}

const RecordDesc& LinesTableRowStyle::json_record() {
    using S = LinesTableRowStyle;
    static constexpr FieldDesc fields[] = {
        field<&S::bg_color>("bgColor"),
        field<&S::text_color>("textColor"),
        field<&S::font_size>("fontSize"),
        field<&S::bold>("bold"),
        field<&S::italic>("italic"),
        field<&S::border_top>("borderTop"),
        field<&S::border_bottom>("borderBottom"),
    };
    // ArrayForm::Yes is passed here and for border sides, border config, line filter and grid
    // config. The settings records and TableStyle pass only a name and fields.
    static constexpr RecordDesc desc{"LinesTableRowStyle", fields, json::ArrayForm::Yes};
    return desc;
}

const RecordDesc& LinesTableBorderSides::json_record() {
    using S = LinesTableBorderSides;
    static constexpr FieldDesc fields[] = {
        field<&S::top>("top"),
        field<&S::bottom>("bottom"),
        field<&S::left>("left"),
        field<&S::right>("right"),
        field<&S::inner>("inner"),
        field<&S::inner_horizontal>("innerHorizontal"),
        field<&S::inner_vertical>("innerVertical"),
    };
    static constexpr RecordDesc desc{"LinesTableBorderSides", fields, json::ArrayForm::Yes};
    return desc;
}

// `sides` nests LinesTableBorderSides in this record, which itself sits under the "border" key of
// LinesTableConfig, giving a path of border → sides → innerVertical.
const RecordDesc& LinesTableBorderConfig::json_record() {
    using S = LinesTableBorderConfig;
    static constexpr FieldDesc fields[] = {
        field<&S::color>("color"),
        field<&S::width>("width"),
        field<&S::sides>("sides"),
    };
    static constexpr RecordDesc desc{"LinesTableBorderConfig", fields, json::ArrayForm::Yes};
    return desc;
}

const RecordDesc& LineFilter::json_record() {
    using S = LineFilter;
    static constexpr FieldDesc fields[] = {
        field<&S::include_sections>("includeSections"),
        field<&S::include_billable>("includeBillable"),
        field<&S::include_free_text>("includeFreeText"),
    };
    static constexpr RecordDesc desc{"LineFilter", fields, json::ArrayForm::Yes};
    return desc;
}

const RecordDesc& LinesTableConfig::json_record() {
    using S = LinesTableConfig;
    // The header and border keys are listed one by one here instead of flattening TableStyle. As a
    // result, borderStyle follows bodyFontSize, the "border" object comes right after it, and
    // there is no "fontSize" entry.
    static constexpr FieldDesc fields[] = {
        field<&S::columns>("columns"),
        field<&S::column_order>("columnOrder"),
        field<&S::row_styles>("rowStyles"),
        field<&S::header_bg_color>("headerBgColor"),
        field<&S::header_text_color>("headerTextColor"),
        field<&S::header_font_size>("headerFontSize"),
        field<&S::body_font_size>("bodyFontSize"),
        field<&S::border_style>("borderStyle"),
        field<&S::border>("border"),
        field<&S::striped_rows>("stripedRows"),
        field<&S::striped_color>("stripedColor"),
        field<&S::show_title_numbering>("showTitleNumbering"),
        field<&S::show_metric_detail>("showMetricDetail"),
        field<&S::section_bg_color>("sectionBgColor"),
        field<&S::section_text_color>("sectionTextColor"),
        field<&S::continuation_text>("continuationText"),
        field<&S::line_filter>("lineFilter"),
        field<&S::fill_page_height>("fillPageHeight"),
    };
    static constexpr RecordDesc desc{"LinesTableConfig", fields};
    return desc;
}

const RecordDesc& TotalsGridRow::json_record() {
    using S = TotalsGridRow;
    static constexpr FieldDesc fields[] = {
        field<&S::id>("id"),
        field<&S::cells>("cells"),
        field<&S::bold>("bold"),
        field<&S::bg_color>("bgColor"),
        field<&S::border_top>("borderTop"),
        field<&S::border_bottom>("borderBottom"),
    };
    // Grid rows keep unlisted members in `extra`, like columns, while the TotalsGridConfig that
    // holds them under "rows" has no such member.
    static constexpr RecordDesc desc = json::record_with_extra<&S::extra>("TotalsGridRow", fields);
    return desc;
}

const RecordDesc& TotalsGridConfig::json_record() {
    using S = TotalsGridConfig;
    static constexpr FieldDesc fields[] = {
        field<&S::columns>("columns"),
        field<&S::col_widths>("colWidths"),
        field<&S::rows>("rows"),
    };
    static constexpr RecordDesc desc{"TotalsGridConfig", fields, json::ArrayForm::Yes};
    return desc;
}

const RecordDesc& TotalsSettings::json_record() {
    using S = TotalsSettings;
    // Totals carry their own bgColor, textColor, fontSize and borderStyle rather than a flattened
    // TableStyle, and nest the grid under "grid".
    static constexpr FieldDesc fields[] = {
        field<&S::show_cumulative_advancement_ht>("showCumulativeAdvancementHT"),
        field<&S::show_previous_advancement_ht>("showPreviousAdvancementHT"),
        field<&S::show_advancement_ht>("showAdvancementHT"),
        field<&S::show_advancement_tva>("showAdvancementTVA"),
        field<&S::show_advancement_ttc>("showAdvancementTTC"),
        field<&S::show_revision_ht>("showRevisionHT"),
        field<&S::show_revision_tva>("showRevisionTVA"),
        field<&S::show_revision_ttc>("showRevisionTTC"),
        field<&S::show_ht>("showHT"),
        field<&S::show_tva>("showTVA"),
        field<&S::show_ttc>("showTTC"),
        field<&S::show_deductions>("showDeductions"),
        field<&S::show_direct_payments>("showDirectPayments"),
        field<&S::show_direct_payments_breakdown>("showDirectPaymentsBreakdown"),
        field<&S::show_credit_notes>("showCreditNotes"),
        field<&S::show_warranty_retention>("showWarrantyRetention"),
        field<&S::show_net_to_pay>("showNetToPay"),
        field<&S::show_solde_a_payer>("showSoldeAPayer"),
        field<&S::bg_color>("bgColor"),
        field<&S::text_color>("textColor"),
        field<&S::font_size>("fontSize"),
        field<&S::border_style>("borderStyle"),
        field<&S::variable_mappings>("variableMappings"),
        field<&S::grid>("grid"),
        field<&S::height_mode>("heightMode"),
        field<&S::overflow_to_next_page>("overflowToNextPage"),
    };
    static constexpr RecordDesc desc{"TotalsSettings", fields};
    return desc;
}

const RecordDesc& DataTableColumn::json_record() {
    using S = DataTableColumn;
    static constexpr FieldDesc fields[] = {
        field<&S::id>("id"),
        field<&S::header>("header"),
        field<&S::width>("width"),
        field<&S::align>("align"),
        field<&S::cell_template>("cellTemplate"),
    };
    static constexpr RecordDesc desc =
        json::record_with_extra<&S::extra>("DataTableColumn", fields);
    return desc;
}

const RecordDesc& MoratoryInterestTableSettings::json_record() {
    using S = MoratoryInterestTableSettings;
    // Because the flatten sits between the two fields, the key order is columns, then
    // headerBgColor through borderStyle, then showPeriodDetails.
    static constexpr FieldDesc fields[] = {
        field<&S::columns>("columns"),
        flatten<&S::style>(),
        field<&S::show_period_details>("showPeriodDetails"),
    };
    static constexpr RecordDesc desc{"MoratoryInterestTableSettings", fields};
    return desc;
}

const RecordDesc& DataTableSettings::json_record() {
    using S = DataTableSettings;
    // The key order for this kind is dataSource, columns, the six TableStyle keys, emptyText,
    // typeKey. `style` is a plain member, not optional, so when no style key is present it stays a
    // TableStyle with every field empty.
    static constexpr FieldDesc fields[] = {
        field<&S::data_source>("dataSource"), field<&S::columns>("columns"),  flatten<&S::style>(),
        field<&S::empty_text>("emptyText"),   field<&S::type_key>("typeKey"),
    };
    static constexpr RecordDesc desc{"DataTableSettings", fields};
    return desc;
}

const RecordDesc& ObligationsTableSettings::json_record() {
    using S = ObligationsTableSettings;
    static constexpr FieldDesc fields[] = {
        flatten<&S::style>(),
        field<&S::show_legal_text>("showLegalText"),
    };
    static constexpr RecordDesc desc{"ObligationsTableSettings", fields};
    return desc;
}

const RecordDesc& PersonnelTableSettings::json_record() {
    using S = PersonnelTableSettings;
    // Here emptyRows comes before the style keys, so the flattened block sits second, not first as
    // in most kinds of this file.
    static constexpr FieldDesc fields[] = {
        field<&S::empty_rows>("emptyRows"),
        flatten<&S::style>(),
        field<&S::show_legal_text>("showLegalText"),
        field<&S::data_source>("dataSource"),
    };
    static constexpr RecordDesc desc{"PersonnelTableSettings", fields};
    return desc;
}

const RecordDesc& FreeTableSettings::json_record() {
    using S = FreeTableSettings;
    static constexpr FieldDesc fields[] = {
        field<&S::headers>("headers"),
        field<&S::rows>("rows"),
        flatten<&S::style>(),
    };
    static constexpr RecordDesc desc{"FreeTableSettings", fields};
    return desc;
}

const RecordDesc& CommandSummaryFtpTableSettings::json_record() {
    using S = CommandSummaryFtpTableSettings;
    static constexpr FieldDesc fields[] = {
        flatten<&S::style>(),
        field<&S::show_category_subtotals>("showCategorySubtotals"),
        field<&S::show_grand_total>("showGrandTotal"),
    };
    static constexpr RecordDesc desc{"CommandSummaryFtpTableSettings", fields};
    return desc;
}

const RecordDesc& AcompteCalculationTableSettings::json_record() {
    using S = AcompteCalculationTableSettings;
    static constexpr FieldDesc fields[] = {
        flatten<&S::style>(),
        field<&S::show_previous_invoices>("showPreviousInvoices"),
        field<&S::show_adjustments>("showAdjustments"),
    };
    static constexpr RecordDesc desc{"AcompteCalculationTableSettings", fields};
    return desc;
}

const RecordDesc& PaymentBreakdownTableSettings::json_record() {
    using S = PaymentBreakdownTableSettings;
    // The style keys come first, then the labels and show flags in exactly this listed order.
    static constexpr FieldDesc fields[] = {
        flatten<&S::style>(),
        field<&S::entreprises_label>("entreprisesLabel"),
        field<&S::month_column_label>("monthColumnLabel"),
        field<&S::cumul_column_label>("cumulColumnLabel"),
        field<&S::mandat_label>("mandatLabel"),
        field<&S::retention_label>("retentionLabel"),
        field<&S::penalties_label>("penaltiesLabel"),
        field<&S::reste_payer_label>("restePayerLabel"),
        field<&S::show_retention>("showRetention"),
        field<&S::show_penalties>("showPenalties"),
        field<&S::titulaire_label>("titulaireLabel"),
        field<&S::subcontractor_label>("subcontractorLabel"),
        field<&S::siret_label>("siretLabel"),
        field<&S::vat_label>("vatLabel"),
        field<&S::iban_label>("ibanLabel"),
        field<&S::bic_label>("bicLabel"),
        field<&S::commitment_label>("commitmentLabel"),
        field<&S::show_siret>("showSiret"),
        field<&S::show_vat>("showVat"),
        field<&S::show_iban>("showIban"),
        field<&S::show_bic>("showBic"),
        field<&S::show_commitment>("showCommitment"),
    };
    static constexpr RecordDesc desc{"PaymentBreakdownTableSettings", fields};
    return desc;
}

const RecordDesc& RevisionSummaryTableSettings::json_record() {
    using S = RevisionSummaryTableSettings;
    static constexpr FieldDesc fields[] = {
        flatten<&S::style>(),
        field<&S::only_definitive_paid>("onlyDefinitivePaid"),
        field<&S::show_beneficiary_split>("showBeneficiarySplit"),
        field<&S::columns>("columns"),
        field<&S::footer_label>("footerLabel"),
    };
    static constexpr RecordDesc desc{"RevisionSummaryTableSettings", fields};
    return desc;
}

const RecordDesc& DoeStakeholdersTableSettings::json_record() {
    using S = DoeStakeholdersTableSettings;
    static constexpr FieldDesc fields[] = {
        flatten<&S::style>(),
        field<&S::show_role>("showRole"),
        field<&S::show_lot>("showLot"),
        field<&S::show_contact>("showContact"),
    };
    static constexpr RecordDesc desc{"DoeStakeholdersTableSettings", fields};
    return desc;
}

const RecordDesc& DoeAttachmentsListSettings::json_record() {
    using S = DoeAttachmentsListSettings;
    static constexpr FieldDesc fields[] = {
        flatten<&S::style>(),
        field<&S::show_date>("showDate"),
    };
    static constexpr RecordDesc desc{"DoeAttachmentsListSettings", fields};
    return desc;
}

namespace {

// Shared by the three element readers. `out` is value-initialized, so every optional starts empty
// and every flattened style starts blank. read_record_members fills only the fields whose keys the
// description names. On failure its error is moved into std::unexpected and the partly filled
// record is dropped.
template <class T>
[[nodiscard]] json::Result<T> read_members(const json::Extra& members) {
    T out{};
    if (auto r = json::read_record_members(members, T::json_record(), &out); !r)
        return std::unexpected(std::move(r).error());
    return out;
}

} // namespace

// For example, the members {"fontSize": 9, "showDate": true} give a TableStyle with font_size 9
// and every other field empty.
json::Result<TableStyle> read_table_style(const json::Extra& members) {
    return read_members<TableStyle>(members);
}

// This goes through LinesTableConfig's own list, so a "fontSize" member is left unread here even
// though read_table_style would take it.
json::Result<LinesTableConfig> read_lines_table_config(const json::Extra& members) {
    return read_members<LinesTableConfig>(members);
}

json::Result<PaymentBreakdownTableSettings>
read_payment_breakdown_table(const json::Extra& members) {
    return read_members<PaymentBreakdownTableSettings>(members);
}

// Each array entry is read with LinesTableColumn's description through from_value. For a columns
// value that may be null, read_lines_table_column_value is the matching reader.
json::Result<std::vector<LinesTableColumn>> read_lines_table_column(const json::Value& value) {
    return json::from_value<std::vector<LinesTableColumn>>(value);
}

json::Result<std::optional<std::vector<LinesTableColumn>>>
read_lines_table_column_value(const json::Value& value) {
    // This differs from read_lines_table_column only by the optional wrapper around the list.
    return json::from_value<std::optional<std::vector<LinesTableColumn>>>(value);
}

json::Result<std::optional<std::vector<LinesTableColumn>>>
read_lines_table_column_text(json::Source& source) {
    // The columns are read straight from the text source, without building a json::Value first.
    // This is the path the header's rule on a column key given twice applies to.
    return json::read<std::optional<std::vector<LinesTableColumn>>>(source);
}

} // namespace ormelis::kinds
