#include "render_data.hpp"

#include "json/record.hpp"
#include <cmath>

namespace ormelis::donnees {

namespace {

using json::Value;

// What an absent optional becomes: a null under its key, or no key at all.
enum class Absent : std::uint8_t { Null, Omit };

void put(Value& object, const char* key, const std::optional<std::string>& text, Absent absent) {
    if (text)
        object[key] = *text;
    else if (absent == Absent::Null)
        object[key] = nullptr;
}

void put(Value& object, const char* key, const std::optional<bool>& flag, Absent absent) {
    if (flag)
        object[key] = *flag;
    else if (absent == Absent::Null)
        object[key] = nullptr;
}

Value number(double value) {
    return std::isfinite(value) ? Value(value) : Value(nullptr);
}

// Written after the typed keys: an entry named like one of them replaces it.
void put_extra(Value& object, const json::Extra& extra) {
    for (const auto& [key, value] : extra)
        object[key] = value;
}

Value company_value(const CompanyRenderData& c) {
    Value o = Value::object();
    put(o, "name", c.name, Absent::Null);
    put(o, "address", c.address, Absent::Null);
    put(o, "postalCode", c.postal_code, Absent::Null);
    put(o, "city", c.city, Absent::Null);
    put(o, "phone", c.phone, Absent::Null);
    put(o, "email", c.email, Absent::Null);
    put(o, "siret", c.siret, Absent::Null);
    put(o, "vatNumber", c.vat_number, Absent::Null);
    put(o, "capital", c.capital, Absent::Null);
    put(o, "rcs", c.rcs, Absent::Null);
    put(o, "legalForm", c.legal_form, Absent::Null);
    put(o, "ape", c.ape, Absent::Null);
    put(o, "website", c.website, Absent::Null);
    put(o, "logoUrl", c.logo_url, Absent::Null);
    put(o, "iban", c.iban, Absent::Null);
    put(o, "bic", c.bic, Absent::Null);
    put(o, "commitmentReference", c.commitment_reference, Absent::Null);
    return o;
}

Value client_value(const ClientRenderData& c) {
    Value o = Value::object();
    put(o, "name", c.name, Absent::Null);
    put(o, "address", c.address, Absent::Null);
    put(o, "postalCode", c.postal_code, Absent::Null);
    put(o, "city", c.city, Absent::Null);
    put(o, "phone", c.phone, Absent::Null);
    put(o, "email", c.email, Absent::Null);
    put(o, "sirenNumber", c.siren_number, Absent::Null);
    put(o, "vatNumber", c.vat_number, Absent::Null);
    return o;
}

Value contact_value(const ContactRenderData& c) {
    Value o = Value::object();
    put(o, "firstName", c.first_name, Absent::Null);
    put(o, "lastName", c.last_name, Absent::Null);
    put(o, "fullName", c.full_name, Absent::Null);
    put(o, "address", c.address, Absent::Null);
    put(o, "postalCode", c.postal_code, Absent::Null);
    put(o, "city", c.city, Absent::Null);
    put(o, "role", c.role, Absent::Null);
    return o;
}

Value project_value(const ProjectRenderData& p) {
    Value o = Value::object();
    put(o, "code", p.code, Absent::Null);
    put(o, "name", p.name, Absent::Null);
    put(o, "manager", p.manager, Absent::Null);
    put(o, "address", p.address, Absent::Null);
    put(o, "postalCode", p.postal_code, Absent::Null);
    put(o, "city", p.city, Absent::Null);
    return o;
}

Value document_value(const DocumentRenderData& d) {
    Value o = Value::object();
    put(o, "vatPercentLabel", d.vat_percent_label, Absent::Omit);
    put(o, "revisionTag", d.revision_tag, Absent::Omit);
    if (d.direct_payments_breakdown) {
        Value list = Value::array();
        for (const BreakdownRenderData& b : *d.direct_payments_breakdown)
            list.push_back(Value{{"name", b.name}, {"amount", b.amount}});
        o["directPaymentsBreakdown"] = std::move(list);
    }
    put(o, "date", d.date, Absent::Null);
    put(o, "validityDate", d.validity_date, Absent::Null);
    put(o, "validityLabel", d.validity_label, Absent::Null);
    put(o, "code", d.code, Absent::Null);
    put(o, "title", d.title, Absent::Null);
    put(o, "titleIsCustom", d.title_is_custom, Absent::Null);
    put(o, "manager", d.manager, Absent::Null);
    put(o, "sender", d.sender, Absent::Null);
    put(o, "paymentDelay", d.payment_delay, Absent::Null);
    put(o, "clientReference", d.client_reference, Absent::Null);
    put(o, "originalInvoiceCode", d.original_invoice_code, Absent::Null);
    put(o, "originalInvoiceDate", d.original_invoice_date, Absent::Null);
    put(o, "amountHT", d.amount_ht, Absent::Null);
    put(o, "amountTVA", d.amount_tva, Absent::Null);
    put(o, "amountTTC", d.amount_ttc, Absent::Null);
    put(o, "amountCumulativeAdvancementHT", d.amount_cumulative_advancement_ht, Absent::Null);
    put(o, "amountPreviousAdvancementHT", d.amount_previous_advancement_ht, Absent::Null);
    put(o, "amountAdvancementHT", d.amount_advancement_ht, Absent::Null);
    put(o, "amountAdvancementTVA", d.amount_advancement_tva, Absent::Null);
    put(o, "amountAdvancementTTC", d.amount_advancement_ttc, Absent::Null);
    put(o, "amountAdvanceHT", d.amount_advance_ht, Absent::Null);
    put(o, "amountAdvanceTTC", d.amount_advance_ttc, Absent::Null);
    put(o, "amountAdvanceTVA", d.amount_advance_tva, Absent::Null);
    put(o, "advanceLabel", d.advance_label, Absent::Null);
    put(o, "amountRevisionHT", d.amount_revision_ht, Absent::Null);
    put(o, "amountRevisionTVA", d.amount_revision_tva, Absent::Null);
    put(o, "amountRevisionTTC", d.amount_revision_ttc, Absent::Null);
    put(o, "amountCautionsTotal", d.amount_cautions_total, Absent::Null);
    put(o, "revisionIndexName", d.revision_index_name, Absent::Null);
    put(o, "revisionFormula", d.revision_formula, Absent::Null);
    put(o, "revisionCoefficient", d.revision_coefficient, Absent::Null);
    put(o, "revisionIndexInitial", d.revision_index_initial, Absent::Null);
    put(o, "revisionIndexInitialMonth", d.revision_index_initial_month, Absent::Null);
    put(o, "revisionIndexFinal", d.revision_index_final, Absent::Null);
    put(o, "revisionIndexFinalMonth", d.revision_index_final_month, Absent::Null);
    put(o, "revisionCriterion", d.revision_criterion, Absent::Null);
    put(o, "amountDeductions", d.amount_deductions, Absent::Null);
    put(o, "amountDirectPayments", d.amount_direct_payments, Absent::Null);
    put(o, "amountCreditNotes", d.amount_credit_notes, Absent::Null);
    put(o, "amountWarrantyRetention", d.amount_warranty_retention, Absent::Null);
    put(o, "amountNetToPay", d.amount_net_to_pay, Absent::Null);
    put(o, "amountSoldeAPayer", d.amount_solde_a_payer, Absent::Null);
    return o;
}

Value line_value(const LineRenderData& l) {
    Value o = Value::object();
    put(o, "id", l.id, Absent::Omit);
    put(o, "isText", l.is_text, Absent::Omit);
    put(o, "ref", l.ref, Absent::Omit);
    put(o, "designation", l.designation, Absent::Omit);
    put(o, "unit", l.unit, Absent::Omit);
    put(o, "qty", l.qty, Absent::Omit);
    put(o, "pu", l.pu, Absent::Omit);
    put(o, "vat", l.vat, Absent::Omit);
    put(o, "ht", l.ht, Absent::Omit);
    put(o, "ttc", l.ttc, Absent::Omit);
    put(o, "monthAdvancement", l.month_advancement, Absent::Omit);
    put(o, "previousAdvancement", l.previous_advancement, Absent::Omit);
    put(o, "cumulativeAdvancement", l.cumulative_advancement, Absent::Omit);
    put_extra(o, l.extra);
    return o;
}

Value section_value(const SectionRenderData& s) {
    Value o = Value::object();
    o["section"] = s.section;
    if (s.level)
        o["level"] = number(*s.level);
    put(o, "amountHT", s.amount_ht, Absent::Omit);
    put(o, "amountTTC", s.amount_ttc, Absent::Omit);
    put(o, "monthAdvancement", s.month_advancement, Absent::Omit);
    put(o, "previousAdvancement", s.previous_advancement, Absent::Omit);
    put(o, "cumulativeAdvancement", s.cumulative_advancement, Absent::Omit);
    Value items = Value::array();
    for (const LineRenderData& item : s.items)
        items.push_back(line_value(item));
    o["items"] = std::move(items);
    put_extra(o, s.extra);
    return o;
}

Value vat_band_value(const VatBandRenderData& b) {
    Value o = Value::object();
    o["rate"] = b.rate;
    o["base"] = b.base;
    o["amount"] = b.amount;
    put_extra(o, b.extra);
    return o;
}

Value level_summary_value(const LevelSummaryRenderData& l) {
    return Value{{"title", l.title}, {"ht", l.ht}, {"tva", l.tva}, {"ttc", l.ttc}};
}

Value signature_value(const SignatureRenderData& s) {
    Value o = Value::object();
    put(o, "signatureImage", s.signature_image, Absent::Null);
    put(o, "signerName", s.signer_name, Absent::Null);
    put(o, "signedAt", s.signed_at, Absent::Null);
    return o;
}

Value order_value(const OrderRenderData& order) {
    Value o = Value::object();
    put(o, "siteAddress", order.site_address, Absent::Omit);
    put(o, "startDate", order.start_date, Absent::Omit);
    put(o, "externalReference", order.external_reference, Absent::Omit);
    put(o, "managerName", order.manager_name, Absent::Omit);
    put_extra(o, order.extra);
    return o;
}

template <class T, class F>
Value list_value(const std::vector<T>& list, F&& write) {
    Value out = Value::array();
    for (const T& item : list)
        out.push_back(write(item));
    return out;
}

} // namespace

Value serialize_row_range(std::size_t start, std::size_t end) {
    return Value{{"start", static_cast<std::uint64_t>(start)},
                 {"end", static_cast<std::uint64_t>(end)}};
}

Value serialize_render_data(const RenderData& data) {
    Value o = Value::object();
    o["company"] = company_value(data.company);
    o["client"] = client_value(data.client);
    o["contact"] = data.contact ? contact_value(*data.contact) : Value(nullptr);
    o["document"] = document_value(data.document);
    o["project"] = data.project ? project_value(*data.project) : Value(nullptr);
    put(o, "budgetCategoryId", data.budget_category_id, Absent::Null);
    o["lines"] = list_value(data.lines, section_value);
    o["vatBands"] = list_value(data.vat_bands, vat_band_value);
    o["cgvText"] = data.cgv_text;
    put(o, "firstPageContent", data.first_page_content, Absent::Null);
    put(o, "showAmountRows", data.show_amount_rows, Absent::Null);
    o["pageNumber"] = data.page_number;
    o["totalPages"] = data.total_pages;
    put(o, "isLastChunk", data.is_last_chunk, Absent::Null);
    put(o, "isContinuation", data.is_continuation, Absent::Null);
    o["totalsRowRange"] = data.totals_row_range ? serialize_row_range(data.totals_row_range->start,
                                                                      data.totals_row_range->end)
                                                : Value(nullptr);
    if (data.element_content_ranges) {
        Value ranges = Value::object();
        for (const auto& [id, range] : *data.element_content_ranges)
            ranges[id] = serialize_row_range(range.start, range.end);
        o["elementContentRanges"] = std::move(ranges);
    } else {
        o["elementContentRanges"] = nullptr;
    }
    o["order"] = data.order ? order_value(*data.order) : Value(nullptr);
    put(o, "isVatSelfLiquidation", data.is_vat_self_liquidation, Absent::Null);
    o["levelSummary"] =
        data.level_summary ? list_value(*data.level_summary, level_summary_value) : Value(nullptr);
    if (data.template_block_items) {
        Value blocks = Value::object();
        for (const auto& [id, items] : *data.template_block_items)
            blocks[id] = list_value(items, json::to_value<kinds::AttestationItem>);
        o["templateBlockItems"] = std::move(blocks);
    } else {
        o["templateBlockItems"] = nullptr;
    }
    if (!data.signatures.empty()) {
        Value signatures = Value::object();
        for (const auto& [key, signature] : data.signatures)
            signatures[key] = signature_value(signature);
        o["signatures"] = std::move(signatures);
    }
    put_extra(o, data.extra);
    return o;
}

} // namespace ormelis::donnees
