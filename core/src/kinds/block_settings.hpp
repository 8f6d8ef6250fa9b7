#pragma once

#include "json/record.hpp"

// The settings records of the kinds that are not tables. Every key is optional and nothing is
// defaulted here: the page renderer applies its own defaults.
//
// For now each record reads nothing but its tag; the settings are read as their keys land.
namespace ormelis::kinds {

#define ORMELIS_SETTINGS_PLACEHOLDER(Name)                                                         \
    struct Name {                                                                                  \
        static const json::RecordDesc& json_record();                                              \
    }

ORMELIS_SETTINGS_PLACEHOLDER(LogoSettings);
ORMELIS_SETTINGS_PLACEHOLDER(CompanyInfoSettings);
ORMELIS_SETTINGS_PLACEHOLDER(ClientInfoSettings);
ORMELIS_SETTINGS_PLACEHOLDER(DocumentInfoSettings);
ORMELIS_SETTINGS_PLACEHOLDER(DocumentTitleSettings);
ORMELIS_SETTINGS_PLACEHOLDER(SignaturesSettings);
ORMELIS_SETTINGS_PLACEHOLDER(CgvSettings);
ORMELIS_SETTINGS_PLACEHOLDER(FontSizeSettings);
ORMELIS_SETTINGS_PLACEHOLDER(LegalFooterSettings);
ORMELIS_SETTINGS_PLACEHOLDER(PageNumberSettings);
ORMELIS_SETTINGS_PLACEHOLDER(NoSettings);
ORMELIS_SETTINGS_PLACEHOLDER(ExecutionConditionsSettings);
ORMELIS_SETTINGS_PLACEHOLDER(SiteInfoSettings);
ORMELIS_SETTINGS_PLACEHOLDER(TextSettings);
ORMELIS_SETTINGS_PLACEHOLDER(ImageSettings);
ORMELIS_SETTINGS_PLACEHOLDER(ShapeSettings);
ORMELIS_SETTINGS_PLACEHOLDER(InvoiceRevisionNoticeSettings);
ORMELIS_SETTINGS_PLACEHOLDER(MetricDetailTableSettings);
ORMELIS_SETTINGS_PLACEHOLDER(AttestationTvaFormSettings);

} // namespace ormelis::kinds
