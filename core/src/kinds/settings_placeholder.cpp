/*
 * Gives each settings type listed below a json_record() whose description carries the type's name
 * and no field descriptions, all through one macro. Each expansion defines the static member the
 * type declares. The returned reference is to a function-local constexpr object, which lives for
 * the whole program and is constant-initialized, so its use does not depend on the order in which
 * statics are initialized.
 */
#include "kinds/table_settings.hpp"

namespace ormelis::kinds {

// #Name turns the argument into the record's name, so
// ORMELIS_SETTINGS_PLACEHOLDER_DESC(LogoSettings) yields a description named "LogoSettings" with
// an empty field list and ArrayForm::No.
#define ORMELIS_SETTINGS_PLACEHOLDER_DESC(Name)                                                    \
    const json::RecordDesc& Name::json_record() {                                                  \
        static constexpr json::RecordDesc desc{#Name, {}, json::ArrayForm::No};                    \
        return desc;                                                                               \
    }

// Each line is one expansion. The type must already be declared in scope with json_record(), and a
// type listed twice would define the function twice.
ORMELIS_SETTINGS_PLACEHOLDER_DESC(LogoSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(CompanyInfoSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(ClientInfoSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(DocumentInfoSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(DocumentTitleSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(SignaturesSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(CgvSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(FontSizeSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(LegalFooterSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(PageNumberSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(NoSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(ExecutionConditionsSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(SiteInfoSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(TextSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(ImageSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(ShapeSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(InvoiceRevisionNoticeSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(MetricDetailTableSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(AttestationTvaFormSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(TableStyle)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(LinesTableConfig)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(TotalsSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(MoratoryInterestTableSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(DataTableSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(ObligationsTableSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(PersonnelTableSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(FreeTableSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(CommandSummaryFtpTableSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(AcompteCalculationTableSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(PaymentBreakdownTableSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(RevisionSummaryTableSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(DoeStakeholdersTableSettings)
ORMELIS_SETTINGS_PLACEHOLDER_DESC(DoeAttachmentsListSettings)

} // namespace ormelis::kinds
