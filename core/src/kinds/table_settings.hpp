#pragma once

#include "kinds/block_settings.hpp"

// The settings records of the table kinds.
namespace ormelis::kinds {

ORMELIS_SETTINGS_PLACEHOLDER(TableStyle);
ORMELIS_SETTINGS_PLACEHOLDER(LinesTableConfig);
ORMELIS_SETTINGS_PLACEHOLDER(TotalsSettings);
ORMELIS_SETTINGS_PLACEHOLDER(MoratoryInterestTableSettings);
ORMELIS_SETTINGS_PLACEHOLDER(DataTableSettings);
ORMELIS_SETTINGS_PLACEHOLDER(ObligationsTableSettings);
ORMELIS_SETTINGS_PLACEHOLDER(PersonnelTableSettings);
ORMELIS_SETTINGS_PLACEHOLDER(FreeTableSettings);
ORMELIS_SETTINGS_PLACEHOLDER(CommandSummaryFtpTableSettings);
ORMELIS_SETTINGS_PLACEHOLDER(AcompteCalculationTableSettings);
ORMELIS_SETTINGS_PLACEHOLDER(PaymentBreakdownTableSettings);
ORMELIS_SETTINGS_PLACEHOLDER(RevisionSummaryTableSettings);
ORMELIS_SETTINGS_PLACEHOLDER(DoeStakeholdersTableSettings);
ORMELIS_SETTINGS_PLACEHOLDER(DoeAttachmentsListSettings);

} // namespace ormelis::kinds
