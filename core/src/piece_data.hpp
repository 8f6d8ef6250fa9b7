#pragma once

#include "kinds/table_settings.hpp"

#include "json/record.hpp"
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A piece's data as the platform serves it: read as it is, nothing formatted, computed or
// checked here. Money is in centimes; the rates of a line's and of a band's VAT are fractions
// (0.2), the label and advancement percentages are percentages (20).
namespace ormelis::donnees {

// The VAT of a line.
struct VatRef {
    std::optional<double> rate;

    static const json::RecordDesc& json_record();
};

// The unit of a line's quantity.
struct UnitRef {
    std::optional<std::string> label;

    static const json::RecordDesc& json_record();
};

// One line: a section heading ("section"), a text line ("freeText", "text") or, for any other
// type, a priced line.
struct FlatLine {
    std::optional<std::string> id;
    std::string type;
    std::optional<std::string> label;
    std::optional<std::string> reference;
    std::optional<double> quantity;
    std::optional<double> unit_price;
    std::optional<double> amount_ht;
    std::optional<double> amount_incl_taxes;
    std::optional<double> depth;
    std::optional<UnitRef> unit;
    std::optional<VatRef> vat;
    std::optional<std::string> month_advancement;
    std::optional<std::string> previous_advancement;
    std::optional<std::string> cumulative_advancement;
    std::optional<double> adv_month_amount;
    std::optional<double> adv_previous_percent;
    std::optional<double> adv_cumulative_percent;

    static const json::RecordDesc& json_record();
};

// One band of the VAT breakdown.
struct VatBandInput {
    double rate = 0;
    double base_ht = 0;
    double vat_amount = 0;

    static const json::RecordDesc& json_record();
};

// One direct payment.
struct BreakdownInput {
    std::string name;
    double amount = 0;

    static const json::RecordDesc& json_record();
};

// The project, that is the site.
struct ProjectData {
    std::optional<std::string> code;
    std::optional<std::string> name;
    std::optional<std::string> manager;
    std::optional<std::string> address;
    std::optional<std::string> postal_code;
    std::optional<std::string> city;

    static const json::RecordDesc& json_record();
};

// The hierarchical number ("1.2") of the section line with this id.
struct SectionNumber {
    std::string id;
    std::string number;

    bool operator==(const SectionNumber&) const = default;
};

// The HT and TTC sums, in centimes, of every line below the section line with this id.
struct SectionSubtotal {
    std::string id;
    double ht = 0;
    double ttc = 0;

    bool operator==(const SectionSubtotal&) const = default;
};

struct BuildParams {
    json::Value company;
    json::Value client;
    std::optional<std::string> document_date;
    std::optional<std::string> document_validity_date;
    std::optional<std::string> document_validity_label;
    std::optional<std::string> document_code;
    std::optional<std::string> document_title;
    std::optional<bool> document_title_is_custom;
    std::optional<std::string> document_manager;
    std::optional<std::string> document_sender;
    std::optional<std::string> document_payment_delay;
    std::optional<std::string> document_client_reference;
    std::optional<std::string> document_original_invoice_code;
    std::optional<std::string> document_original_invoice_date;
    std::optional<ProjectData> project;
    std::optional<std::string> budget_category_id;
    double amount_ht = 0;
    std::optional<double> amount_tva;
    double amount_ttc = 0;
    std::optional<double> vat_percent_label;
    std::optional<double> amount_cumulative_advancement_ht;
    std::optional<double> amount_previous_advancement_ht;
    std::optional<double> amount_advancement_ht;
    std::optional<double> amount_advancement_ttc;
    std::optional<double> amount_advance_ht;
    std::optional<double> amount_advance_ttc;
    std::optional<std::string> advance_label;
    std::optional<double> amount_revision_ht;
    std::optional<double> amount_revision_ttc;
    std::optional<std::string> revision_tag;
    std::optional<double> amount_deductions;
    std::optional<double> amount_direct_payments;
    std::optional<std::vector<BreakdownInput>> direct_payments_breakdown;
    std::optional<double> amount_credit_notes;
    std::optional<double> amount_warranty_retention;
    std::optional<double> amount_net_to_pay;
    std::optional<double> amount_solde_a_payer;
    std::vector<FlatLine> lines;
    std::optional<std::vector<kinds::LinesTableColumn>> columns;
    std::optional<std::vector<VatBandInput>> vat_bands;
    std::optional<std::string> cgv_text;
    std::optional<std::string> first_page_content;
    std::optional<bool> show_amount_rows;
    std::int64_t page_number = 0;
    std::int64_t total_pages = 0;
    std::optional<bool> is_vat_self_liquidation;
    std::optional<json::Value> recap;
    std::optional<json::Value> order;

    // Whole-piece lists that no JSON key sets: the print press fills them before it narrows
    // `lines` to one page, so that every page shows whole-piece numbers and section totals.
    std::optional<std::vector<SectionNumber>> section_numbers;
    std::optional<std::vector<SectionSubtotal>> section_subtotals;
    // The level of the section that the page's first lines continue from an earlier page (0 when
    // they stand under no heading): they keep the indent they have under their heading.
    std::uint64_t continued_section_level = 0;

    static const json::RecordDesc& json_record();
};

// Reads one value from the reader (the caller checks what follows it).
[[nodiscard]] json::Result<BuildParams> read_build_params_text(json::Source& reader);
// Reads a piece from a value tree, such as the `data` member of a fetched piece.
[[nodiscard]] json::Result<BuildParams> read_build_params_value(const json::Value& value);

} // namespace ormelis::donnees
