#include "render/elements.hpp"

#include "render/identity_blocks.hpp"
#include "render/lines_table.hpp"
#include "render/signatures.hpp"
#include "render/totals.hpp"
#include "render/unknown_element.hpp"
#include "render/vat_bands.hpp"

namespace ormelis::render {

void append_element_html(std::string& out, const kinds::KnownElement& element,
                         const RenderContext& context) {
    using K = kinds::KindIndex;
    const kinds::ElementKind& kind = element.kind;
    switch (kinds::kind_index(kind)) {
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

    // Not drawn yet: each of these shows the placeholder naming its kind until its drawing lands.
    case K::DocumentInfo:
    case K::DocumentTitle:
    case K::Cgv:
    case K::FirstPageContent:
    case K::LegalFooter:
    case K::PageNumber:
    case K::DataTable:
    case K::Text:
    case K::Image:
    case K::Shape:
    case K::FreeTable:
    case K::LevelSummaryTable:
    case K::AttestationTvaForm:
        break;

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
    append_unknown_element_html(out, kinds::element_kind_name(kind));
}

std::string render_element(const kinds::KnownElement& element, const RenderContext& context) {
    std::string out;
    append_element_html(out, element, context);
    return out;
}

} // namespace ormelis::render
