/*
 * Assembles one page's RenderData from BuildParams. The company, client, recap and order arrive as
 * JSON values, and any member of the wrong kind simply becomes absent. Amounts in centimes become
 * French euro texts. build_render_data builds the column index and takes the section numbers and
 * subtotals either from the parameters or from the page's own lines, then passes both to
 * build_sections along with the lines. The recap supplies the revision figures for the document
 * data and is also kept whole under "recap" in the extra members.
 */
#include "build_render_data.hpp"

#include "column_format.hpp"
#include "format.hpp"
#include "sections.hpp"
#include "util.hpp"

#include <algorithm>

namespace ormelis::donnees {

namespace {

using json::Value;

// The member `key` of `value` when `value` is an object holding it.
const Value* member(const Value& value, std::string_view key) {
    // A non-object yields nullptr before any lookup, so callers can pass a JSON value of any kind
    // (array, string, null) without checking it first.
    if (!value.is_object())
        return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

const Value* array_member(const Value& value, std::string_view key) {
    const Value* m = member(value, key);
    // A member that is present but not an array counts as absent, so the loops below never walk a
    // string or an object.
    return m != nullptr && m->is_array() ? m : nullptr;
}

// The tax is derived, not passed: with ttc 12000 and ht 10000 centimes it formats 2000, giving
// "20,00 €". If either amount is missing the result is nothing, not zero.
std::optional<std::string> euros_of_difference(std::optional<double> ttc,
                                               std::optional<double> ht) {
    if (!ttc || !ht)
        return std::nullopt;
    return format_euros_from_cents(*ttc - *ht);
}

// The revision step whose situation code is the recap's invoice code (two absent codes match),
// searched in every revision record; failing that, the last step of the first record.
const Value* select_revision_step(const Value& recap) {
    const Value* records = array_member(recap, "revisionByFtp");
    if (records == nullptr)
        return nullptr;
    // A non-string invoiceCode is read as nullopt, just like a missing one, so it matches steps
    // whose situationCode is also absent or not text.
    const std::optional<std::string> invoice_code = json_string_field(recap, "invoiceCode");
    for (const Value& record : *records) {
        const Value* steps = array_member(record, "steps");
        if (steps == nullptr)
            continue;
        // The first match wins, in record order and then step order. Records without a steps array
        // are skipped.
        for (const Value& step : *steps)
            if (json_string_field(step, "situationCode") == invoice_code)
                return &step;
    }
    if (records->empty())
        return nullptr;
    // The fallback looks only at the first record. If that record has no steps, there is no step,
    // even when later records do have steps.
    const Value* first_steps = array_member(records->front(), "steps");
    if (first_steps == nullptr || first_steps->empty())
        return nullptr;
    return &first_steps->back();
}

std::optional<std::string> cautions_total(const Value& recap) {
    const Value* guarantees = array_member(recap, "guarantees");
    if (guarantees == nullptr)
        return std::nullopt;
    // Guarantees for which json_f64 gives nothing are skipped. An empty array still yields "0,00
    // €", whereas a missing array yields nothing.
    double sum = 0;
    for (const Value& guarantee : *guarantees)
        if (auto amount = json_f64(guarantee, "amount"))
            sum += *amount;
    return format_euros_from_cents(sum);
}

// Every field is read as a string member except capital, a number in centimes. Note that siret is
// read from "sirenNumber" and ape from "codeNaf".
CompanyRenderData company_of(const Value& c) {
    CompanyRenderData out;
    out.name = json_string_field(c, "name");
    out.address = json_string_field(c, "address");
    out.postal_code = json_string_field(c, "postalCode");
    out.city = json_string_field(c, "city");
    out.phone = json_string_field(c, "phone");
    out.email = json_string_field(c, "email");
    out.siret = json_string_field(c, "sirenNumber");
    out.vat_number = json_string_field(c, "vatNumber");
    out.capital = optional_euros_from_cents(json_f64(c, "capital"));
    out.rcs = json_string_field(c, "rcsNumber");
    out.legal_form = json_string_field(c, "legalForm");
    out.ape = json_string_field(c, "codeNaf");
    out.website = json_string_field(c, "website");
    out.logo_url = json_string_field(c, "logoUrl");
    out.iban = json_string_field(c, "iban");
    out.bic = json_string_field(c, "bic");
    out.commitment_reference = json_string_field(c, "commitmentReference");
    return out;
}

// Only string members are read, so a number-valued sirenNumber or postalCode ends up absent.
ClientRenderData client_of(const Value& c) {
    ClientRenderData out;
    out.name = json_string_field(c, "name");
    out.address = json_string_field(c, "address");
    out.postal_code = json_string_field(c, "postalCode");
    out.city = json_string_field(c, "city");
    out.phone = json_string_field(c, "phone");
    out.email = json_string_field(c, "email");
    out.siren_number = json_string_field(c, "sirenNumber");
    out.vat_number = json_string_field(c, "vatNumber");
    return out;
}

DocumentRenderData document_of(const BuildParams& p) {
    DocumentRenderData d;
    if (p.vat_percent_label)
        d.vat_percent_label = js_number_to_string(*p.vat_percent_label) + '%';
    d.revision_tag = p.revision_tag;
    if (p.direct_payments_breakdown) {
        // emplace makes the breakdown present even when the input list is empty, which is
        // different from leaving it absent.
        auto& list = d.direct_payments_breakdown.emplace();
        list.reserve(p.direct_payments_breakdown->size());
        for (const BreakdownInput& b : *p.direct_payments_breakdown)
            list.push_back({b.name, format_euros_from_cents(b.amount)});
    }
    d.date = p.document_date;
    d.validity_date = p.document_validity_date;
    d.validity_label = p.document_validity_label;
    d.code = p.document_code;
    d.title = p.document_title;
    d.title_is_custom = p.document_title_is_custom.value_or(false);
    d.manager = p.document_manager;
    d.sender = p.document_sender;
    d.payment_delay = p.document_payment_delay;
    d.client_reference = p.document_client_reference;
    d.original_invoice_code = p.document_original_invoice_code;
    d.original_invoice_date = p.document_original_invoice_date;
    d.amount_ht = format_euros_from_cents(p.amount_ht);
    // Unlike the other optional amounts, a missing TVA becomes the empty text rather than staying
    // absent.
    d.amount_tva = p.amount_tva ? format_euros_from_cents(*p.amount_tva) : std::string();
    d.amount_ttc = format_euros_from_cents(p.amount_ttc);
    d.amount_cumulative_advancement_ht =
        optional_euros_from_cents(p.amount_cumulative_advancement_ht);
    d.amount_previous_advancement_ht = optional_euros_from_cents(p.amount_previous_advancement_ht);
    d.amount_advancement_ht = optional_euros_from_cents(p.amount_advancement_ht);
    d.amount_advancement_tva =
        euros_of_difference(p.amount_advancement_ttc, p.amount_advancement_ht);
    d.amount_advancement_ttc = optional_euros_from_cents(p.amount_advancement_ttc);
    d.amount_advance_ht = optional_euros_from_cents(p.amount_advance_ht);
    d.amount_advance_ttc = optional_euros_from_cents(p.amount_advance_ttc);
    d.amount_advance_tva = euros_of_difference(p.amount_advance_ttc, p.amount_advance_ht);
    d.advance_label = p.advance_label;
    d.amount_revision_ht = optional_euros_from_cents(p.amount_revision_ht);
    d.amount_revision_tva = euros_of_difference(p.amount_revision_ttc, p.amount_revision_ht);
    d.amount_revision_ttc = optional_euros_from_cents(p.amount_revision_ttc);
    d.amount_deductions = optional_euros_from_cents(p.amount_deductions);
    d.amount_direct_payments = optional_euros_from_cents(p.amount_direct_payments);
    d.amount_credit_notes = optional_euros_from_cents(p.amount_credit_notes);
    d.amount_warranty_retention = optional_euros_from_cents(p.amount_warranty_retention);
    d.amount_net_to_pay = optional_euros_from_cents(p.amount_net_to_pay);
    d.amount_solde_a_payer = optional_euros_from_cents(p.amount_solde_a_payer);
    return d;
}

// The revision figures: the index name, formula and initial index from the recap itself, the
// coefficient, final index and criterion from the selected step.
void revision_of(DocumentRenderData& d, const Value& recap) {
    d.amount_cautions_total = cautions_total(recap);
    d.revision_index_name = json_string_field(recap, "revisionIndexName");
    d.revision_formula = json_string_field(recap, "revisionFormula");
    d.revision_index_initial = optional_fixed3_comma(json_f64(recap, "revisionM0Value"));
    d.revision_index_initial_month = json_string_field(recap, "revisionM0Month");
    const Value* step = select_revision_step(recap);
    if (step == nullptr)
        return;
    d.revision_coefficient = optional_fixed3_comma(json_f64(*step, "coefficient"));
    d.revision_index_final = optional_fixed3_comma(json_f64(*step, "indexValue"));
    d.revision_index_final_month = revision_month(json_string_field(*step, "monthCalc"));
    const Value* definitive = member(*step, "definitive");
    d.revision_criterion =
        definitive != nullptr && definitive->is_boolean() && definitive->get<bool>() ? "Définitive"
                                                                                     : "Provisoire";
}

// The four named members must be texts (or null, or missing); any other kind drops the whole
// order, silently. Every other member is kept as it is.
std::optional<OrderRenderData> order_of(const Value& order) {
    // An order that is not a JSON object is dropped entirely.
    if (!order.is_object())
        return std::nullopt;
    OrderRenderData out;
    for (const auto& [key, value] : order.items()) {
        std::optional<std::string>* field = key == "siteAddress"         ? &out.site_address
                                            : key == "startDate"         ? &out.start_date
                                            : key == "externalReference" ? &out.external_reference
                                            : key == "managerName"       ? &out.manager_name
                                                                         : nullptr;
        // Unknown keys are copied into extra unchanged, whatever their kind.
        if (field == nullptr) {
            out.extra.emplace(key, value);
        } else if (value.is_string()) {
            *field = value.get<std::string>();
        } else if (!value.is_null()) {
            // This early return also throws away the fields and extras already gathered from
            // earlier members.
            return std::nullopt;
        }
    }
    return out;
}

VatBandRenderData vat_band_of(const VatBandInput& band) {
    VatBandRenderData out;
    // The band rate is a fraction, so 0.2 becomes format_plain_fixed(20, 2) and reads "20.00%".
    out.rate = format_plain_fixed(band.rate * 100, 2) + '%';
    out.base = format_euros_from_cents(band.base_ht);
    out.amount = format_euros_from_cents(band.vat_amount);
    return out;
}

} // namespace

std::optional<std::string> json_string_field(const json::Value& value, std::string_view key) {
    const Value* m = member(value, key);
    if (m == nullptr || !m->is_string())
        return std::nullopt;
    return m->get<std::string>();
}

std::optional<std::string> optional_euros_from_cents(std::optional<double> cents) {
    if (!cents)
        return std::nullopt;
    return format_euros_from_cents(*cents);
}

std::optional<std::string> optional_fixed3_comma(std::optional<double> x) {
    if (!x)
        return std::nullopt;
    std::string text = format_plain_fixed(*x, 3);
    // format_plain_fixed uses no group separator, so the decimal point is the only character
    // replaced.
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::optional<std::string> revision_month(const std::optional<std::string>& date) {
    if (!date)
        return std::nullopt;
    std::string_view text = *date;
    // With no "T", find returns npos and the whole text is kept. For "2024-03-15T08:00:00Z" this
    // cuts to "2024-03-15"; the dashes sit at 4 and 7, so the month is "03" and the result is
    // "03/2024".
    text = text.substr(0, text.find('T'));
    const std::size_t first = text.find('-');
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::size_t second = text.find('-', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    std::string out(text.substr(first + 1, second - first - 1));
    out += '/';
    out += text.substr(0, first);
    return out;
}

RenderData build_render_data(const BuildParams& params) {
    // The index holds pointers into params.columns and is used only during this call.
    std::optional<ColumnIndex> columns;
    if (params.columns)
        columns = build_column_index(*params.columns);

    // These locals are filled only when the parameters lack the piece-wide values. The spans below
    // may point at them, so they must stay alive until build_sections returns.
    std::vector<SectionNumber> own_numbers;
    if (!params.section_numbers)
        own_numbers = number_sections(params.lines);
    std::vector<SectionSubtotal> own_subtotals;
    if (!params.section_subtotals)
        own_subtotals = level_subtotals(params.lines);
    const std::span<const SectionNumber> numbers =
        params.section_numbers ? std::span<const SectionNumber>(*params.section_numbers)
                               : own_numbers;
    const std::span<const SectionSubtotal> subtotals =
        params.section_subtotals ? std::span<const SectionSubtotal>(*params.section_subtotals)
                                 : own_subtotals;

    RenderData data;
    data.company = company_of(params.company);
    data.client = client_of(params.client);
    data.document = document_of(params);
    // revision_of must run after document_of has been assigned, because it writes into
    // data.document and an earlier call would be overwritten by that assignment.
    if (params.recap) {
        revision_of(data.document, *params.recap);
        data.extra.emplace("recap", *params.recap);
    }
    if (params.project) {
        const ProjectData& p = *params.project;
        data.project =
            ProjectRenderData{p.code, p.name, p.manager, p.address, p.postal_code, p.city};
    }
    data.budget_category_id = params.budget_category_id;
    // A null index makes every column_override return nothing, so each value keeps its default
    // text.
    data.lines = build_sections(params.lines, columns ? &*columns : nullptr, numbers, subtotals,
                                params.continued_section_level);
    if (params.vat_bands) {
        data.vat_bands.reserve(params.vat_bands->size());
        for (const VatBandInput& band : *params.vat_bands)
            data.vat_bands.push_back(vat_band_of(band));
    }
    data.cgv_text = params.cgv_text.value_or(std::string());
    data.first_page_content = params.first_page_content;
    data.show_amount_rows = params.show_amount_rows;
    data.page_number = params.page_number;
    data.total_pages = params.total_pages;
    data.is_vat_self_liquidation = params.is_vat_self_liquidation;
    // data.order stays absent both when no order is given and when order_of rejects it.
    if (params.order)
        data.order = order_of(*params.order);
    return data;
}

} // namespace ormelis::donnees
