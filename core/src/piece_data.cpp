/*
 * Describes how each piece record is read from JSON: every json_record returns one compile-time
 * descriptor, built on first call and shared for the life of the program, that lists the record's
 * JSON keys with the members they fill. Each descriptor allows the array form, in which the items
 * fill the fields in the order listed here, so reordering a list changes what array input means.
 * BuildParams nests the smaller records through its project, lines, vat_bands and
 * direct_payments_breakdown members. The two read functions hand the work to the json library's
 * generic readers for BuildParams.
 */
#include "piece_data.hpp"

namespace ormelis::donnees {

using json::ArrayForm;
using json::field;
using json::field_or_default;
using json::FieldDesc;
using json::RecordDesc;

// Every member of these records may be left out, of an object or from the end of the array form,
// so every field is described with its default; an optional member still reads null as not set.

const RecordDesc& VatRef::json_record() {
    // A one-field record, so its array form is a single rate or an empty array; an absent rate
    // leaves the optional unset.
    static constexpr FieldDesc fields[] = {field_or_default<&VatRef::rate>("rate")};
    static constexpr RecordDesc desc{"VatRef", fields, ArrayForm::Yes};
    return desc;
}

const RecordDesc& UnitRef::json_record() {
    // The same shape as VatRef: `["m2"]`, `[]` and an object without "label" all read; only the
    // first sets the label.
    static constexpr FieldDesc fields[] = {field_or_default<&UnitRef::label>("label")};
    static constexpr RecordDesc desc{"UnitRef", fields, ArrayForm::Yes};
    return desc;
}

const RecordDesc& FlatLine::json_record() {
    // The list order is the array-form order: the fifth item of an array is the quantity, the
    // eleventh the VAT. `type` is a plain string, so a line without "type" reads as the empty
    // string, which counts as a priced line. Keys are matched exactly as written ("amountHt" here,
    // "baseHT" in VatBandInput).
    static constexpr FieldDesc fields[] = {
        field_or_default<&FlatLine::id>("id"),
        field_or_default<&FlatLine::type>("type"),
        field_or_default<&FlatLine::label>("label"),
        field_or_default<&FlatLine::reference>("reference"),
        field_or_default<&FlatLine::quantity>("quantity"),
        field_or_default<&FlatLine::unit_price>("unitPrice"),
        field_or_default<&FlatLine::amount_ht>("amountHt"),
        field_or_default<&FlatLine::amount_incl_taxes>("amountInclTaxes"),
        field_or_default<&FlatLine::depth>("depth"),
        field_or_default<&FlatLine::unit>("unit"),
        field_or_default<&FlatLine::vat>("vat"),
        field_or_default<&FlatLine::month_advancement>("monthAdvancement"),
        field_or_default<&FlatLine::previous_advancement>("previousAdvancement"),
        field_or_default<&FlatLine::cumulative_advancement>("cumulativeAdvancement"),
        field_or_default<&FlatLine::adv_month_amount>("advMonthAmount"),
        field_or_default<&FlatLine::adv_previous_percent>("advPreviousPercent"),
        field_or_default<&FlatLine::adv_cumulative_percent>("advCumulativePercent"),
    };
    static constexpr RecordDesc desc{"FlatLine", fields, ArrayForm::Yes};
    return desc;
}

// No defaults: the array form takes exactly three items.
const RecordDesc& VatBandInput::json_record() {
    // Each band needs its three numbers; none has a default to fall back on.
    static constexpr FieldDesc fields[] = {
        field<&VatBandInput::rate>("rate"),
        field<&VatBandInput::base_ht>("baseHT"),
        field<&VatBandInput::vat_amount>("vatAmount"),
    };
    static constexpr RecordDesc desc{"VatBandInput", fields, ArrayForm::Yes};
    return desc;
}

const RecordDesc& BreakdownInput::json_record() {
    // A payment without a name reads as the empty string, one without an amount as 0.
    static constexpr FieldDesc fields[] = {
        field_or_default<&BreakdownInput::name>("name"),
        field_or_default<&BreakdownInput::amount>("amount"),
    };
    static constexpr RecordDesc desc{"BreakdownInput", fields, ArrayForm::Yes};
    return desc;
}

// Plain optional fields: absent from an object they are not set, but the array form must give
// all six.
const RecordDesc& ProjectData::json_record() {
    // Reordering these six changes which array item becomes which part of the address.
    static constexpr FieldDesc fields[] = {
        field<&ProjectData::code>("code"),
        field<&ProjectData::name>("name"),
        field<&ProjectData::manager>("manager"),
        field<&ProjectData::address>("address"),
        field<&ProjectData::postal_code>("postalCode"),
        field<&ProjectData::city>("city"),
    };
    static constexpr RecordDesc desc{"ProjectData", fields, ArrayForm::Yes};
    return desc;
}

const RecordDesc& BuildParams::json_record() {
    using P = BuildParams;
    // The 48 keys, in array-form order. section_numbers, section_subtotals and
    // continued_section_level are left out on purpose, so a JSON piece can never set them.
    static constexpr FieldDesc fields[] = {
        field_or_default<&P::company>("company"),
        field_or_default<&P::client>("client"),
        field_or_default<&P::document_date>("documentDate"),
        field_or_default<&P::document_validity_date>("documentValidityDate"),
        field_or_default<&P::document_validity_label>("documentValidityLabel"),
        field_or_default<&P::document_code>("documentCode"),
        field_or_default<&P::document_title>("documentTitle"),
        field_or_default<&P::document_title_is_custom>("documentTitleIsCustom"),
        field_or_default<&P::document_manager>("documentManager"),
        field_or_default<&P::document_sender>("documentSender"),
        field_or_default<&P::document_payment_delay>("documentPaymentDelay"),
        field_or_default<&P::document_client_reference>("documentClientReference"),
        field_or_default<&P::document_original_invoice_code>("documentOriginalInvoiceCode"),
        field_or_default<&P::document_original_invoice_date>("documentOriginalInvoiceDate"),
        field_or_default<&P::project>("project"),
        field_or_default<&P::budget_category_id>("budgetCategoryId"),
        field_or_default<&P::amount_ht>("amountHT"),
        field_or_default<&P::amount_tva>("amountTVA"),
        field_or_default<&P::amount_ttc>("amountTTC"),
        field_or_default<&P::vat_percent_label>("vatPercentLabel"),
        field_or_default<&P::amount_cumulative_advancement_ht>("amountCumulativeAdvancementHT"),
        field_or_default<&P::amount_previous_advancement_ht>("amountPreviousAdvancementHT"),
        field_or_default<&P::amount_advancement_ht>("amountAdvancementHT"),
        field_or_default<&P::amount_advancement_ttc>("amountAdvancementTTC"),
        field_or_default<&P::amount_advance_ht>("amountAdvanceHT"),
        field_or_default<&P::amount_advance_ttc>("amountAdvanceTTC"),
        field_or_default<&P::advance_label>("advanceLabel"),
        field_or_default<&P::amount_revision_ht>("amountRevisionHT"),
        field_or_default<&P::amount_revision_ttc>("amountRevisionTTC"),
        field_or_default<&P::revision_tag>("revisionTag"),
        field_or_default<&P::amount_deductions>("amountDeductions"),
        field_or_default<&P::amount_direct_payments>("amountDirectPayments"),
        field_or_default<&P::direct_payments_breakdown>("directPaymentsBreakdown"),
        field_or_default<&P::amount_credit_notes>("amountCreditNotes"),
        field_or_default<&P::amount_warranty_retention>("amountWarrantyRetention"),
        field_or_default<&P::amount_net_to_pay>("amountNetToPay"),
        field_or_default<&P::amount_solde_a_payer>("amountSoldeAPayer"),
        field_or_default<&P::lines>("lines"),
        field_or_default<&P::columns>("columns"),
        field_or_default<&P::vat_bands>("vatBands"),
        field_or_default<&P::cgv_text>("cgvText"),
        field_or_default<&P::first_page_content>("firstPageContent"),
        field_or_default<&P::show_amount_rows>("showAmountRows"),
        field_or_default<&P::page_number>("pageNumber"),
        field_or_default<&P::total_pages>("totalPages"),
        field_or_default<&P::is_vat_self_liquidation>("isVatSelfLiquidation"),
        field_or_default<&P::recap>("recap"),
        field_or_default<&P::order>("order"),
    };
    // Fails the build when a key is added to or dropped from the list without this count changing
    // with it. The count covers only the keyed fields, not the three members filled later.
    static_assert(std::size(fields) == 48);
    static constexpr RecordDesc desc{"BuildParams", fields, ArrayForm::Yes};
    return desc;
}

// Takes its input from the reader and reports failure through the Result instead of throwing.
json::Result<BuildParams> read_build_params_text(json::Source& reader) {
    return json::read<BuildParams>(reader);
}

// The same record rules as the text reader, applied to a value tree that is already parsed.
json::Result<BuildParams> read_build_params_value(const json::Value& value) {
    return json::from_value<BuildParams>(value);
}

} // namespace ormelis::donnees
