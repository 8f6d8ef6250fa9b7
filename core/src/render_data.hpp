#pragma once

#include "kinds/attestation.hpp"

#include "json/record.hpp"
#include "json/value.hpp"
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What the page renderer reads about one piece on one page. Amounts, quantities, rates and dates
// are already texts. Each record describes its JSON form once (json_record), for reading and
// writing alike: a record's `extra` entries become keys of its own object, written last so that
// they win over a typed key of the same name.
namespace ormelis::donnees {

struct CompanyRenderData {
    std::optional<std::string> name;
    std::optional<std::string> address;
    std::optional<std::string> postal_code;
    std::optional<std::string> city;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<std::string> siret;
    std::optional<std::string> vat_number;
    std::optional<std::string> capital;
    std::optional<std::string> rcs;
    std::optional<std::string> legal_form;
    std::optional<std::string> ape;
    std::optional<std::string> website;
    std::optional<std::string> logo_url;
    std::optional<std::string> iban;
    std::optional<std::string> bic;
    std::optional<std::string> commitment_reference;

    static const json::RecordDesc& json_record();
};

struct ClientRenderData {
    std::optional<std::string> name;
    std::optional<std::string> address;
    std::optional<std::string> postal_code;
    std::optional<std::string> city;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<std::string> siren_number;
    std::optional<std::string> vat_number;

    static const json::RecordDesc& json_record();
};

struct ContactRenderData {
    std::optional<std::string> first_name;
    std::optional<std::string> last_name;
    std::optional<std::string> full_name;
    std::optional<std::string> address;
    std::optional<std::string> postal_code;
    std::optional<std::string> city;
    std::optional<std::string> role;

    static const json::RecordDesc& json_record();
};

struct ProjectRenderData {
    std::optional<std::string> code;
    std::optional<std::string> name;
    std::optional<std::string> manager;
    std::optional<std::string> address;
    std::optional<std::string> postal_code;
    std::optional<std::string> city;

    static const json::RecordDesc& json_record();
};

struct BreakdownRenderData {
    std::string name;
    std::string amount;

    static const json::RecordDesc& json_record();
};

struct DocumentRenderData {
    std::optional<std::string> vat_percent_label;
    std::optional<std::string> revision_tag;
    std::optional<std::vector<BreakdownRenderData>> direct_payments_breakdown;
    std::optional<std::string> date;
    std::optional<std::string> validity_date;
    std::optional<std::string> validity_label;
    std::optional<std::string> code;
    std::optional<std::string> title;
    std::optional<bool> title_is_custom;
    std::optional<std::string> manager;
    std::optional<std::string> sender;
    std::optional<std::string> payment_delay;
    std::optional<std::string> client_reference;
    std::optional<std::string> original_invoice_code;
    std::optional<std::string> original_invoice_date;
    std::optional<std::string> amount_ht;
    std::optional<std::string> amount_tva;
    std::optional<std::string> amount_ttc;
    std::optional<std::string> amount_cumulative_advancement_ht;
    std::optional<std::string> amount_previous_advancement_ht;
    std::optional<std::string> amount_advancement_ht;
    std::optional<std::string> amount_advancement_tva;
    std::optional<std::string> amount_advancement_ttc;
    std::optional<std::string> amount_advance_ht;
    std::optional<std::string> amount_advance_ttc;
    std::optional<std::string> amount_advance_tva;
    std::optional<std::string> advance_label;
    std::optional<std::string> amount_revision_ht;
    std::optional<std::string> amount_revision_tva;
    std::optional<std::string> amount_revision_ttc;
    std::optional<std::string> amount_cautions_total;
    std::optional<std::string> revision_index_name;
    std::optional<std::string> revision_formula;
    std::optional<std::string> revision_coefficient;
    std::optional<std::string> revision_index_initial;
    std::optional<std::string> revision_index_initial_month;
    std::optional<std::string> revision_index_final;
    std::optional<std::string> revision_index_final_month;
    std::optional<std::string> revision_criterion;
    std::optional<std::string> amount_deductions;
    std::optional<std::string> amount_direct_payments;
    std::optional<std::string> amount_credit_notes;
    std::optional<std::string> amount_warranty_retention;
    std::optional<std::string> amount_net_to_pay;
    std::optional<std::string> amount_solde_a_payer;

    static const json::RecordDesc& json_record();
};

// One item of a section: a priced line or a text line.
struct LineRenderData {
    std::optional<std::string> id;
    std::optional<bool> is_text;
    std::optional<std::string> ref;
    std::optional<std::string> designation;
    std::optional<std::string> unit;
    std::optional<std::string> qty;
    std::optional<std::string> pu;
    std::optional<std::string> vat;
    std::optional<std::string> ht;
    std::optional<std::string> ttc;
    std::optional<std::string> month_advancement;
    std::optional<std::string> previous_advancement;
    std::optional<std::string> cumulative_advancement;
    json::Extra extra;

    static const json::RecordDesc& json_record();
};

// One entry of the render data's `lines`: a section heading with its title ("1.2 Cloisons"), its
// totals and its items.
struct SectionRenderData {
    // The section line's id, which its heading row carries so that the print view can measure
    // the row; it stays out of the JSON form.
    std::optional<std::string> id;
    std::string section;
    std::optional<double> level;
    std::optional<std::string> amount_ht;
    std::optional<std::string> amount_ttc;
    std::optional<std::string> month_advancement;
    std::optional<std::string> previous_advancement;
    std::optional<std::string> cumulative_advancement;
    std::vector<LineRenderData> items;
    json::Extra extra;

    static const json::RecordDesc& json_record();
};

struct VatBandRenderData {
    std::string rate;
    std::string base;
    std::string amount;
    json::Extra extra;

    static const json::RecordDesc& json_record();
};

struct LevelSummaryRenderData {
    std::string title;
    std::string ht;
    std::string tva;
    std::string ttc;

    static const json::RecordDesc& json_record();
};

struct SignatureRenderData {
    std::optional<std::string> signature_image;
    std::optional<std::string> signer_name;
    std::optional<std::string> signed_at;

    static const json::RecordDesc& json_record();
};

// The piece's order; its members other than the four named ones are kept in `extra`.
struct OrderRenderData {
    std::optional<std::string> site_address;
    std::optional<std::string> start_date;
    std::optional<std::string> external_reference;
    std::optional<std::string> manager_name;
    json::Extra extra;

    static const json::RecordDesc& json_record();
};

// Row positions within the table the range refers to.
struct RowRange {
    std::size_t start = 0;
    std::size_t end = 0;

    static const json::RecordDesc& json_record();
};

struct RenderData {
    CompanyRenderData company;
    ClientRenderData client;
    std::optional<ContactRenderData> contact;
    DocumentRenderData document;
    std::optional<ProjectRenderData> project;
    std::optional<std::string> budget_category_id;
    std::vector<SectionRenderData> lines;
    std::vector<VatBandRenderData> vat_bands;
    std::string cgv_text;
    std::optional<std::string> first_page_content;
    std::optional<bool> show_amount_rows;
    std::int64_t page_number = 0;
    std::int64_t total_pages = 0;
    std::optional<bool> is_last_chunk;
    std::optional<bool> is_continuation;
    std::optional<RowRange> totals_row_range;
    std::optional<std::map<std::string, RowRange>> element_content_ranges;
    std::optional<OrderRenderData> order;
    std::optional<bool> is_vat_self_liquidation;
    std::optional<std::vector<LevelSummaryRenderData>> level_summary;
    std::optional<std::map<std::string, std::vector<kinds::AttestationItem>>> template_block_items;
    std::map<std::string, SignatureRenderData> signatures;
    json::Extra extra;

    static const json::RecordDesc& json_record();
};

// The JSON object the page renderer reads: `contact`, `project`, `order`, the chunk facts and
// the like are null when absent, `signatures` is left out when empty.
[[nodiscard]] json::Value serialize_render_data(const RenderData& data);

} // namespace ormelis::donnees
