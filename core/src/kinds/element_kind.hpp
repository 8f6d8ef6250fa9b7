#pragma once

#include "kinds/table_settings.hpp"

#include "json/record.hpp"
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace ormelis::kinds {

// The 48 element kinds in their enumeration order: the order of the tag table and the position
// on which the renderer dispatches.
enum class KindIndex : std::uint8_t {
    Logo,
    CompanyInfo,
    ClientInfo,
    DocumentInfo,
    DocumentTitle,
    LinesTable,
    QuoteLinesTable,
    InvoiceLinesTable,
    Totals,
    VatBands,
    Signatures,
    Cgv,
    FirstPageContent,
    LegalFooter,
    PageNumber,
    MoratoryInterestTable,
    AdvanceTable,
    DataTable,
    ObligationsTable,
    PersonnelTable,
    ExecutionConditions,
    FinancialConditions,
    SiteInfo,
    Text,
    Image,
    Shape,
    FreeTable,
    CommandSummaryFtpTable,
    AcompteCalculationTable,
    PreviousBillingFtpList,
    FtpMonthlyRecap,
    GuaranteeTable,
    CautionsTable,
    ValidationWorkflowTable,
    PaymentBreakdownTable,
    BeneficiarySubDetailTable,
    SubcontractorMarketTable,
    SubcontractorDeductionTable,
    RevisionModalitiesTable,
    RevisionCalculationsTable,
    RevisionSummaryTable,
    InvoiceRevisionNotice,
    MetricDetailTable,
    LevelSummaryTable,
    AttestationTvaForm,
    DoeStakeholdersTable,
    DoeGuaranteesTable,
    DoeAttachmentsList,
};

inline constexpr std::size_t kind_count = 48;

// The tags, by kind index.
inline constexpr std::array<std::string_view, kind_count> kind_tags = {
    "logo",
    "companyInfo",
    "clientInfo",
    "documentInfo",
    "documentTitle",
    "linesTable",
    "quoteLinesTable",
    "invoiceLinesTable",
    "totals",
    "vatBands",
    "signatures",
    "cgv",
    "firstPageContent",
    "legalFooter",
    "pageNumber",
    "moratoryInterestTable",
    "advanceTable",
    "dataTable",
    "obligationsTable",
    "personnelTable",
    "executionConditions",
    "financialConditions",
    "siteInfo",
    "text",
    "image",
    "shape",
    "freeTable",
    "commandSummaryFtpTable",
    "acompteCalculationTable",
    "previousBillingFtpList",
    "ftpMonthlyRecap",
    "guaranteeTable",
    "cautionsTable",
    "validationWorkflowTable",
    "paymentBreakdownTable",
    "beneficiarySubDetailTable",
    "subcontractorMarketTable",
    "subcontractorDeductionTable",
    "revisionModalitiesTable",
    "revisionCalculationsTable",
    "revisionSummaryTable",
    "invoiceRevisionNotice",
    "metricDetailTable",
    "levelSummaryTable",
    "attestationTvaForm",
    "doeStakeholdersTable",
    "doeGuaranteesTable",
    "doeAttachmentsList",
};

// The set that decides between a known element and a raw one: the same 48 tags, with text,
// image, shape and freeTable last. Its order means nothing; indices come from `kind_tags`.
extern const std::array<std::string_view, kind_count> KNOWN_ELEMENT_TYPES;

// One kind with its settings. Kinds that share a settings record stay distinct alternatives.
template <KindIndex I, class S>
struct Kind {
    static constexpr KindIndex index = I;
    static constexpr std::string_view tag = kind_tags[static_cast<std::size_t>(I)];
    using Settings = S;
    S settings;

    bool operator==(const Kind&) const = default;
};

using Logo = Kind<KindIndex::Logo, LogoSettings>;
using CompanyInfo = Kind<KindIndex::CompanyInfo, CompanyInfoSettings>;
using ClientInfo = Kind<KindIndex::ClientInfo, ClientInfoSettings>;
using DocumentInfo = Kind<KindIndex::DocumentInfo, DocumentInfoSettings>;
using DocumentTitle = Kind<KindIndex::DocumentTitle, DocumentTitleSettings>;
using LinesTable = Kind<KindIndex::LinesTable, LinesTableConfig>;
using QuoteLinesTable = Kind<KindIndex::QuoteLinesTable, LinesTableConfig>;
using InvoiceLinesTable = Kind<KindIndex::InvoiceLinesTable, LinesTableConfig>;
using Totals = Kind<KindIndex::Totals, TotalsSettings>;
using VatBands = Kind<KindIndex::VatBands, TableStyle>;
using Signatures = Kind<KindIndex::Signatures, SignaturesSettings>;
using Cgv = Kind<KindIndex::Cgv, CgvSettings>;
using FirstPageContent = Kind<KindIndex::FirstPageContent, FontSizeSettings>;
using LegalFooter = Kind<KindIndex::LegalFooter, LegalFooterSettings>;
using PageNumber = Kind<KindIndex::PageNumber, PageNumberSettings>;
using MoratoryInterestTable = Kind<KindIndex::MoratoryInterestTable, MoratoryInterestTableSettings>;
using AdvanceTable = Kind<KindIndex::AdvanceTable, NoSettings>;
using DataTable = Kind<KindIndex::DataTable, DataTableSettings>;
using ObligationsTable = Kind<KindIndex::ObligationsTable, ObligationsTableSettings>;
using PersonnelTable = Kind<KindIndex::PersonnelTable, PersonnelTableSettings>;
using ExecutionConditions = Kind<KindIndex::ExecutionConditions, ExecutionConditionsSettings>;
using FinancialConditions = Kind<KindIndex::FinancialConditions, FontSizeSettings>;
using SiteInfo = Kind<KindIndex::SiteInfo, SiteInfoSettings>;
using Text = Kind<KindIndex::Text, TextSettings>;
using Image = Kind<KindIndex::Image, ImageSettings>;
using Shape = Kind<KindIndex::Shape, ShapeSettings>;
using FreeTable = Kind<KindIndex::FreeTable, FreeTableSettings>;
using CommandSummaryFtpTable =
    Kind<KindIndex::CommandSummaryFtpTable, CommandSummaryFtpTableSettings>;
using AcompteCalculationTable =
    Kind<KindIndex::AcompteCalculationTable, AcompteCalculationTableSettings>;
using PreviousBillingFtpList = Kind<KindIndex::PreviousBillingFtpList, TableStyle>;
using FtpMonthlyRecap = Kind<KindIndex::FtpMonthlyRecap, TableStyle>;
using GuaranteeTable = Kind<KindIndex::GuaranteeTable, TableStyle>;
using CautionsTable = Kind<KindIndex::CautionsTable, TableStyle>;
using ValidationWorkflowTable = Kind<KindIndex::ValidationWorkflowTable, TableStyle>;
using PaymentBreakdownTable = Kind<KindIndex::PaymentBreakdownTable, PaymentBreakdownTableSettings>;
using BeneficiarySubDetailTable = Kind<KindIndex::BeneficiarySubDetailTable, TableStyle>;
using SubcontractorMarketTable = Kind<KindIndex::SubcontractorMarketTable, TableStyle>;
using SubcontractorDeductionTable = Kind<KindIndex::SubcontractorDeductionTable, TableStyle>;
using RevisionModalitiesTable = Kind<KindIndex::RevisionModalitiesTable, TableStyle>;
using RevisionCalculationsTable = Kind<KindIndex::RevisionCalculationsTable, TableStyle>;
using RevisionSummaryTable = Kind<KindIndex::RevisionSummaryTable, RevisionSummaryTableSettings>;
using InvoiceRevisionNotice = Kind<KindIndex::InvoiceRevisionNotice, InvoiceRevisionNoticeSettings>;
using MetricDetailTable = Kind<KindIndex::MetricDetailTable, MetricDetailTableSettings>;
using LevelSummaryTable = Kind<KindIndex::LevelSummaryTable, TableStyle>;
using AttestationTvaForm = Kind<KindIndex::AttestationTvaForm, AttestationTvaFormSettings>;
using DoeStakeholdersTable = Kind<KindIndex::DoeStakeholdersTable, DoeStakeholdersTableSettings>;
using DoeGuaranteesTable = Kind<KindIndex::DoeGuaranteesTable, TableStyle>;
using DoeAttachmentsList = Kind<KindIndex::DoeAttachmentsList, DoeAttachmentsListSettings>;

// The alternatives in kind order: `index()` is the kind's index.
using ElementKind =
    std::variant<Logo, CompanyInfo, ClientInfo, DocumentInfo, DocumentTitle, LinesTable,
                 QuoteLinesTable, InvoiceLinesTable, Totals, VatBands, Signatures, Cgv,
                 FirstPageContent, LegalFooter, PageNumber, MoratoryInterestTable, AdvanceTable,
                 DataTable, ObligationsTable, PersonnelTable, ExecutionConditions,
                 FinancialConditions, SiteInfo, Text, Image, Shape, FreeTable,
                 CommandSummaryFtpTable, AcompteCalculationTable, PreviousBillingFtpList,
                 FtpMonthlyRecap, GuaranteeTable, CautionsTable, ValidationWorkflowTable,
                 PaymentBreakdownTable, BeneficiarySubDetailTable, SubcontractorMarketTable,
                 SubcontractorDeductionTable, RevisionModalitiesTable, RevisionCalculationsTable,
                 RevisionSummaryTable, InvoiceRevisionNotice, MetricDetailTable, LevelSummaryTable,
                 AttestationTvaForm, DoeStakeholdersTable, DoeGuaranteesTable, DoeAttachmentsList>;

static_assert(std::variant_size_v<ElementKind> == kind_count);

inline KindIndex kind_index(const ElementKind& kind) {
    return static_cast<KindIndex>(kind.index());
}

// The tables of the document's lines: split across pages, drawn with their kind's default columns
// when they declare none.
constexpr bool is_lines_table_kind(KindIndex kind) {
    return kind == KindIndex::LinesTable || kind == KindIndex::QuoteLinesTable ||
           kind == KindIndex::InvoiceLinesTable;
}

// The settings of a lines-table kind; nothing for any other kind.
[[nodiscard]] const LinesTableConfig* lines_table_settings(const ElementKind& kind);

std::string_view element_kind_name(const ElementKind& kind);
std::string_view element_kind_name(KindIndex index);

// The kind index of a tag, compared byte for byte; nothing for any other text.
std::optional<KindIndex> kind_of_tag(std::string_view tag);

// Reads the kind named by the "type" member and its settings from the members that an element
// carries beside its common fields. The members are only read: they stay the element's retained
// members.
[[nodiscard]] json::Result<ElementKind> read_element_kind(const json::Extra& members);

// Writes "type" and the kind's present settings as entries of the object being written.
void write_element_kind(json::Sink& sink, const ElementKind& kind);

} // namespace ormelis::kinds
