/*
 * Describes how each render-data record is written as JSON. Every json_record returns a static
 * descriptor that pairs each member pointer with its JSON key and a writing rule, and
 * serialize_render_data hands a whole RenderData to json::to_value. The rule chosen per member
 * (field, nullable or field_unless_empty) decides how an absent or empty member appears. Records
 * built with record_with_extra also take in their extra member. The keys, not the member names,
 * are what readers of the serialized value see.
 */
#include "render_data.hpp"

namespace ormelis::donnees {

using json::field;
using json::field_unless_empty;
using json::FieldDesc;
using json::nullable;
using json::RecordDesc;

// The identity blocks write every key, null when absent.
const RecordDesc& CompanyRenderData::json_record() {
    using S = CompanyRenderData;
    // The array and the descriptor are function-local static constexpr objects, built at compile
    // time and returned by reference, so a caller may keep the reference for the whole run; the
    // same holds for each json_record here.
    static constexpr FieldDesc fields[] = {
        nullable<&S::name>("name"),
        nullable<&S::address>("address"),
        nullable<&S::postal_code>("postalCode"),
        nullable<&S::city>("city"),
        nullable<&S::phone>("phone"),
        nullable<&S::email>("email"),
        nullable<&S::siret>("siret"),
        nullable<&S::vat_number>("vatNumber"),
        nullable<&S::capital>("capital"),
        nullable<&S::rcs>("rcs"),
        nullable<&S::legal_form>("legalForm"),
        nullable<&S::ape>("ape"),
        nullable<&S::website>("website"),
        nullable<&S::logo_url>("logoUrl"),
        nullable<&S::iban>("iban"),
        nullable<&S::bic>("bic"),
        nullable<&S::commitment_reference>("commitmentReference"),
    };
    // The first argument names the C++ record type; the second is the field list.
    static constexpr RecordDesc desc{"CompanyRenderData", fields};
    return desc;
}

const RecordDesc& ClientRenderData::json_record() {
    using S = ClientRenderData;
    // The client carries sirenNumber where the company carries siret, and it has no legal-form,
    // bank or logo keys.
    static constexpr FieldDesc fields[] = {
        nullable<&S::name>("name"),
        nullable<&S::address>("address"),
        nullable<&S::postal_code>("postalCode"),
        nullable<&S::city>("city"),
        nullable<&S::phone>("phone"),
        nullable<&S::email>("email"),
        nullable<&S::siren_number>("sirenNumber"),
        nullable<&S::vat_number>("vatNumber"),
    };
    static constexpr RecordDesc desc{"ClientRenderData", fields};
    return desc;
}

const RecordDesc& ContactRenderData::json_record() {
    using S = ContactRenderData;
    // fullName is a member of its own beside the two name parts; contact_full_name in the
    // variables code uses it before it falls back to joining the first and last names.
    static constexpr FieldDesc fields[] = {
        nullable<&S::first_name>("firstName"),
        nullable<&S::last_name>("lastName"),
        nullable<&S::full_name>("fullName"),
        nullable<&S::address>("address"),
        nullable<&S::postal_code>("postalCode"),
        nullable<&S::city>("city"),
        nullable<&S::role>("role"),
    };
    static constexpr RecordDesc desc{"ContactRenderData", fields};
    return desc;
}

const RecordDesc& ProjectRenderData::json_record() {
    using S = ProjectRenderData;
    // These six members also feed the project placeholders: code and name make the operation text,
    // and address, postal code and city make the full address.
    static constexpr FieldDesc fields[] = {
        nullable<&S::code>("code"),
        nullable<&S::name>("name"),
        nullable<&S::manager>("manager"),
        nullable<&S::address>("address"),
        nullable<&S::postal_code>("postalCode"),
        nullable<&S::city>("city"),
    };
    static constexpr RecordDesc desc{"ProjectRenderData", fields};
    return desc;
}

const RecordDesc& BreakdownRenderData::json_record() {
    // Both members use field; unlike the identity blocks, nothing here is nullable.
    static constexpr FieldDesc fields[] = {
        field<&BreakdownRenderData::name>("name"),
        field<&BreakdownRenderData::amount>("amount"),
    };
    static constexpr RecordDesc desc{"BreakdownRenderData", fields};
    return desc;
}

// The table's own texts are left out when absent; the document's facts are null.
const RecordDesc& DocumentRenderData::json_record() {
    using S = DocumentRenderData;
    // The first three members use field and all the others use nullable. Keys keep their
    // upper-case suffixes, amountHT for amount_ht and amountTVA for amount_tva, so a key cannot be
    // derived from its member name by a change of case alone.
    static constexpr FieldDesc fields[] = {
        field<&S::vat_percent_label>("vatPercentLabel"),
        field<&S::revision_tag>("revisionTag"),
        field<&S::direct_payments_breakdown>("directPaymentsBreakdown"),
        nullable<&S::date>("date"),
        nullable<&S::validity_date>("validityDate"),
        nullable<&S::validity_label>("validityLabel"),
        nullable<&S::code>("code"),
        nullable<&S::title>("title"),
        nullable<&S::title_is_custom>("titleIsCustom"),
        nullable<&S::manager>("manager"),
        nullable<&S::sender>("sender"),
        nullable<&S::payment_delay>("paymentDelay"),
        nullable<&S::client_reference>("clientReference"),
        nullable<&S::original_invoice_code>("originalInvoiceCode"),
        nullable<&S::original_invoice_date>("originalInvoiceDate"),
        nullable<&S::amount_ht>("amountHT"),
        nullable<&S::amount_tva>("amountTVA"),
        nullable<&S::amount_ttc>("amountTTC"),
        nullable<&S::amount_cumulative_advancement_ht>("amountCumulativeAdvancementHT"),
        nullable<&S::amount_previous_advancement_ht>("amountPreviousAdvancementHT"),
        nullable<&S::amount_advancement_ht>("amountAdvancementHT"),
        nullable<&S::amount_advancement_tva>("amountAdvancementTVA"),
        nullable<&S::amount_advancement_ttc>("amountAdvancementTTC"),
        nullable<&S::amount_advance_ht>("amountAdvanceHT"),
        nullable<&S::amount_advance_ttc>("amountAdvanceTTC"),
        nullable<&S::amount_advance_tva>("amountAdvanceTVA"),
        nullable<&S::advance_label>("advanceLabel"),
        nullable<&S::amount_revision_ht>("amountRevisionHT"),
        nullable<&S::amount_revision_tva>("amountRevisionTVA"),
        nullable<&S::amount_revision_ttc>("amountRevisionTTC"),
        nullable<&S::amount_cautions_total>("amountCautionsTotal"),
        nullable<&S::revision_index_name>("revisionIndexName"),
        nullable<&S::revision_formula>("revisionFormula"),
        nullable<&S::revision_coefficient>("revisionCoefficient"),
        nullable<&S::revision_index_initial>("revisionIndexInitial"),
        nullable<&S::revision_index_initial_month>("revisionIndexInitialMonth"),
        nullable<&S::revision_index_final>("revisionIndexFinal"),
        nullable<&S::revision_index_final_month>("revisionIndexFinalMonth"),
        nullable<&S::revision_criterion>("revisionCriterion"),
        nullable<&S::amount_deductions>("amountDeductions"),
        nullable<&S::amount_direct_payments>("amountDirectPayments"),
        nullable<&S::amount_credit_notes>("amountCreditNotes"),
        nullable<&S::amount_warranty_retention>("amountWarrantyRetention"),
        nullable<&S::amount_net_to_pay>("amountNetToPay"),
        nullable<&S::amount_solde_a_payer>("amountSoldeAPayer"),
    };
    static constexpr RecordDesc desc{"DocumentRenderData", fields};
    return desc;
}

// A line writes only what it has.
const RecordDesc& LineRenderData::json_record() {
    using S = LineRenderData;
    static constexpr FieldDesc fields[] = {
        field<&S::id>("id"),
        field<&S::is_text>("isText"),
        field<&S::ref>("ref"),
        field<&S::designation>("designation"),
        field<&S::unit>("unit"),
        field<&S::qty>("qty"),
        field<&S::pu>("pu"),
        field<&S::vat>("vat"),
        field<&S::ht>("ht"),
        field<&S::ttc>("ttc"),
        field<&S::month_advancement>("monthAdvancement"),
        field<&S::previous_advancement>("previousAdvancement"),
        field<&S::cumulative_advancement>("cumulativeAdvancement"),
    };
    // record_with_extra adds the extra member to the thirteen listed; sections, VAT bands, orders
    // and the root record are built the same way.
    static constexpr RecordDesc desc = json::record_with_extra<&S::extra>("LineRenderData", fields);
    return desc;
}

const RecordDesc& SectionRenderData::json_record() {
    using S = SectionRenderData;
    // Sections keep their own level and advancement figures next to the items they hold; every
    // member uses field.
    static constexpr FieldDesc fields[] = {
        field<&S::section>("section"),
        field<&S::level>("level"),
        field<&S::amount_ht>("amountHT"),
        field<&S::amount_ttc>("amountTTC"),
        field<&S::month_advancement>("monthAdvancement"),
        field<&S::previous_advancement>("previousAdvancement"),
        field<&S::cumulative_advancement>("cumulativeAdvancement"),
        field<&S::items>("items"),
    };
    static constexpr RecordDesc desc =
        json::record_with_extra<&S::extra>("SectionRenderData", fields);
    return desc;
}

const RecordDesc& VatBandRenderData::json_record() {
    using S = VatBandRenderData;
    // These are the three texts the VAT-bands table prints in each row, in the order it prints
    // them.
    static constexpr FieldDesc fields[] = {
        field<&S::rate>("rate"),
        field<&S::base>("base"),
        field<&S::amount>("amount"),
    };
    static constexpr RecordDesc desc =
        json::record_with_extra<&S::extra>("VatBandRenderData", fields);
    return desc;
}

const RecordDesc& LevelSummaryRenderData::json_record() {
    using S = LevelSummaryRenderData;
    // A title and three amounts, all through field; the root record holds this record as
    // levelSummary through nullable.
    static constexpr FieldDesc fields[] = {
        field<&S::title>("title"),
        field<&S::ht>("ht"),
        field<&S::tva>("tva"),
        field<&S::ttc>("ttc"),
    };
    static constexpr RecordDesc desc{"LevelSummaryRenderData", fields};
    return desc;
}

const RecordDesc& SignatureRenderData::json_record() {
    using S = SignatureRenderData;
    // Signature members use nullable, like the identity blocks.
    static constexpr FieldDesc fields[] = {
        nullable<&S::signature_image>("signatureImage"),
        nullable<&S::signer_name>("signerName"),
        nullable<&S::signed_at>("signedAt"),
    };
    static constexpr RecordDesc desc{"SignatureRenderData", fields};
    return desc;
}

const RecordDesc& OrderRenderData::json_record() {
    using S = OrderRenderData;
    // All four order members use field, and the root record adds the whole order through nullable.
    static constexpr FieldDesc fields[] = {
        field<&S::site_address>("siteAddress"),
        field<&S::start_date>("startDate"),
        field<&S::external_reference>("externalReference"),
        field<&S::manager_name>("managerName"),
    };
    static constexpr RecordDesc desc =
        json::record_with_extra<&S::extra>("OrderRenderData", fields);
    return desc;
}

const RecordDesc& RowRange::json_record() {
    // The two bounds of a range, both through field.
    static constexpr FieldDesc fields[] = {
        field<&RowRange::start>("start"),
        field<&RowRange::end>("end"),
    };
    static constexpr RecordDesc desc{"RowRange", fields};
    return desc;
}

const RecordDesc& RenderData::json_record() {
    using S = RenderData;
    // company, client, document, lines, vatBands, cgvText, pageNumber and totalPages use field;
    // the remaining thirteen use nullable; signatures is the only member written with
    // field_unless_empty. pageNumber and totalPages are the numbers variable_values formats as the
    // page placeholder.
    static constexpr FieldDesc fields[] = {
        field<&S::company>("company"),
        field<&S::client>("client"),
        nullable<&S::contact>("contact"),
        field<&S::document>("document"),
        nullable<&S::project>("project"),
        nullable<&S::budget_category_id>("budgetCategoryId"),
        field<&S::lines>("lines"),
        field<&S::vat_bands>("vatBands"),
        field<&S::cgv_text>("cgvText"),
        nullable<&S::first_page_content>("firstPageContent"),
        nullable<&S::show_amount_rows>("showAmountRows"),
        field<&S::page_number>("pageNumber"),
        field<&S::total_pages>("totalPages"),
        nullable<&S::is_last_chunk>("isLastChunk"),
        nullable<&S::is_continuation>("isContinuation"),
        nullable<&S::totals_row_range>("totalsRowRange"),
        nullable<&S::element_content_ranges>("elementContentRanges"),
        nullable<&S::order>("order"),
        nullable<&S::is_vat_self_liquidation>("isVatSelfLiquidation"),
        nullable<&S::level_summary>("levelSummary"),
        nullable<&S::template_block_items>("templateBlockItems"),
        field_unless_empty<&S::signatures>("signatures"),
    };
    // The root record also takes in its extra member.
    static constexpr RecordDesc desc = json::record_with_extra<&S::extra>("RenderData", fields);
    return desc;
}

json::Value serialize_render_data(const RenderData& data) {
    // Delegates entirely to json::to_value and returns its result.
    return json::to_value(data);
}

} // namespace ormelis::donnees
