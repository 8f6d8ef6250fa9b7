/*
 * Dispatches one known element to the renderer for its kind. Each case passes that renderer either
 * the kind's own settings, taken from the kind variant with std::get, or the whole element when
 * the renderer needs more, such as its id. Kinds with no drawing leave the switch and get a box
 * that names the kind. render_element runs the same dispatch into a fresh string.
 */
#include "render/elements.hpp"

#include "render/attestation_form.hpp"
#include "render/data_table.hpp"
#include "render/document_info.hpp"
#include "render/document_title.hpp"
#include "render/footer_blocks.hpp"
#include "render/free_table.hpp"
#include "render/identity_blocks.hpp"
#include "render/level_summary.hpp"
#include "render/lines_table.hpp"
#include "render/shapes.hpp"
#include "render/signatures.hpp"
#include "render/text_blocks.hpp"
#include "render/totals.hpp"
#include "render/unknown_element.hpp"
#include "render/vat_bands.hpp"

namespace ormelis::render {

void append_element_html(std::string& out, const kinds::KnownElement& element,
                         const RenderContext& context) {
    using K = kinds::KindIndex;
    const kinds::ElementKind& kind = element.kind;
    // Each std::get below names the alternative its case's index stands for. If kind_index
    // disagreed with the alternative the variant holds, std::get would throw
    // std::bad_variant_access.
    switch (kinds::kind_index(kind)) {
    // The logo takes only the context and the image takes nothing, so neither reads settings from
    // the kind.
    case K::Logo:
        append_logo(out, context);
        return;
    case K::CompanyInfo:
        append_company_info(out, std::get<kinds::CompanyInfo>(kind).settings, context);
        return;
    case K::ClientInfo:
        append_client_info(out, std::get<kinds::ClientInfo>(kind).settings, context);
        return;
    case K::SiteInfo:
        append_site_info(out, std::get<kinds::SiteInfo>(kind).settings, context);
        return;
    // The three line-table kinds share one renderer, which gets the whole element rather than
    // settings.
    case K::LinesTable:
    case K::QuoteLinesTable:
    case K::InvoiceLinesTable:
        append_lines_table(out, element, context);
        return;
    case K::Totals:
        append_totals(out, element, context);
        return;
    case K::VatBands:
        append_vat_bands(out, std::get<kinds::VatBands>(kind).settings, context);
        return;
    case K::Signatures:
        append_signatures(out, std::get<kinds::Signatures>(kind).settings, context);
        return;
    case K::DocumentInfo:
        append_document_info(out, std::get<kinds::DocumentInfo>(kind).settings, context);
        return;
    case K::DocumentTitle:
        append_document_title(out, std::get<kinds::DocumentTitle>(kind).settings, context);
        return;
    case K::Text:
        append_text_block(out, std::get<kinds::Text>(kind).settings, context);
        return;
    case K::Cgv:
        append_cgv(out, std::get<kinds::Cgv>(kind).settings, context);
        return;
    case K::FirstPageContent:
        append_first_page_content(out, std::get<kinds::FirstPageContent>(kind).settings, context);
        return;
    case K::LegalFooter:
        append_legal_footer(out, std::get<kinds::LegalFooter>(kind).settings, context);
        return;
    case K::PageNumber:
        append_page_number(out, std::get<kinds::PageNumber>(kind).settings, context);
        return;
    case K::Image:
        append_image(out);
        return;
    case K::Shape:
        append_shape(out, std::get<kinds::Shape>(kind).settings);
        return;
    case K::FreeTable:
        // The free table gets the element id because its rows are cut to that element's content
        // range in the render data.
        append_free_table(out, element.id, std::get<kinds::FreeTable>(kind).settings, context);
        return;
    case K::DataTable:
        append_data_table(out, element, context);
        return;
    case K::LevelSummaryTable:
        append_level_summary(out, element, context);
        return;
    case K::AttestationTvaForm:
        append_attestation_form(out, element, context);
        return;

    // The specialised tables and conditions have no drawing: a box that names the kind.
    case K::MoratoryInterestTable:
    case K::AdvanceTable:
    case K::ObligationsTable:
    case K::PersonnelTable:
    case K::ExecutionConditions:
    case K::FinancialConditions:
    case K::CommandSummaryFtpTable:
    case K::AcompteCalculationTable:
    case K::PreviousBillingFtpList:
    case K::FtpMonthlyRecap:
    case K::GuaranteeTable:
    case K::CautionsTable:
    case K::ValidationWorkflowTable:
    case K::PaymentBreakdownTable:
    case K::BeneficiarySubDetailTable:
    case K::SubcontractorMarketTable:
    case K::SubcontractorDeductionTable:
    case K::RevisionModalitiesTable:
    case K::RevisionCalculationsTable:
    case K::RevisionSummaryTable:
    case K::InvoiceRevisionNotice:
    case K::MetricDetailTable:
    case K::DoeStakeholdersTable:
    case K::DoeGuaranteesTable:
    case K::DoeAttachmentsList:
        break;
    }
    // Reached by every case that breaks, and also by any index that no case names, since the
    // switch has no default.
    append_unknown_element_html(out, kinds::element_kind_name(kind));
}

// Starts from an empty string, so the result holds this element's HTML alone.
std::string render_element(const kinds::KnownElement& element, const RenderContext& context) {
    std::string out;
    append_element_html(out, element, context);
    return out;
}

} // namespace ormelis::render
