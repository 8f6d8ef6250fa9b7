#include "designer/ecran.hpp"

#include "designer/canvas.hpp"
#include "designer/editeurs.hpp"
#include "designer/persistance.hpp"

#include <algorithm>
#include <utility>

namespace ormelis::designer {

namespace {

using G = std::string_view;

constexpr G COUVERTURE[] = {"logo", "companyInfo", "clientInfo", "documentTitle", "documentInfo"};
constexpr G CONTENU[] = {"pageNumber"};
constexpr G RECAPITULATIF[] = {"totals", "signatures"};
constexpr G CGV[] = {"cgv"};
constexpr G ATTESTATION[] = {"attestationTvaForm", "companyInfo", "clientInfo", "signatures"};
constexpr G AVANCE[] = {"documentTitle", "totals"};
constexpr G SOUS_TRAITANCE[] = {"logo",          "companyInfo",      "clientInfo",
                                "documentTitle", "obligationsTable", "personnelTable"};
constexpr G FOURNISSEUR[] = {"logo", "companyInfo", "clientInfo", "documentTitle"};
constexpr G METRE[] = {"metricDetailTable"};
constexpr G MARCHE[] = {"commandSummaryFtpTable"};
constexpr G FACTURATION_ANTERIEURE[] = {"previousBillingFtpList"};
constexpr G FACTURATION_MARCHE[] = {"acompteCalculationTable"};
constexpr G CERTIFICAT[] = {"paymentBreakdownTable", "signatures"};
constexpr G INTERETS[] = {"moratoryInterestTable"};
constexpr G GARANTIE[] = {"guaranteeTable"};
constexpr G VALIDATIONS[] = {"validationWorkflowTable"};
constexpr G VENTILATION[] = {"paymentBreakdownTable"};
constexpr G BENEFICIAIRES[] = {"beneficiarySubDetailTable"};
constexpr G REVISION_MODALITES[] = {"revisionModalitiesTable"};
constexpr G REVISION_CALCULS[] = {"revisionCalculationsTable"};
constexpr G REVISION_RECAP[] = {"revisionSummaryTable"};
constexpr G DOE_COUVERTURE[] = {"logo", "companyInfo", "clientInfo", "documentTitle", "siteInfo"};
constexpr G DOE_INTERVENANTS[] = {"doeStakeholdersTable"};
constexpr G DOE_TRAVAUX[] = {"firstPageContent"};
constexpr G DOE_GARANTIES[] = {"doeGuaranteesTable"};
constexpr G DOE_PIECES[] = {"doeAttachmentsList"};

std::span<const G> genres_attendus(std::string_view page_type) {
    for (const TypeDePage& t : TYPES_DE_PAGE_DEFAUTS)
        if (t.page_type == page_type)
            return t.genres;
    return {};
}

} // namespace

const std::array<TypeDePage, 26> TYPES_DE_PAGE_DEFAUTS = {{
    {"cover", COUVERTURE},
    {"content", CONTENU},
    {"recap", RECAPITULATIF},
    {"cgv", CGV},
    {"attestation", ATTESTATION},
    {"advance", AVANCE},
    {"subcontractCover", SOUS_TRAITANCE},
    {"supplierCover", FOURNISSEUR},
    {"metricDetail", METRE},
    {"marketSummary", MARCHE},
    {"previousBilling", FACTURATION_ANTERIEURE},
    {"marketBilling", FACTURATION_MARCHE},
    {"certificate", CERTIFICAT},
    {"moratoryInterestDetail", INTERETS},
    {"guarantee", GARANTIE},
    {"validationWorkflow", VALIDATIONS},
    {"paymentBreakdown", VENTILATION},
    {"beneficiarySubDetail", BENEFICIAIRES},
    {"revisionModalities", REVISION_MODALITES},
    {"revisionCalculations", REVISION_CALCULS},
    {"revisionSummary", REVISION_RECAP},
    {"doeCover", DOE_COUVERTURE},
    {"doeStakeholders", DOE_INTERVENANTS},
    {"doeWorks", DOE_TRAVAUX},
    {"doeGuarantees", DOE_GARANTIES},
    {"doeAttachments", DOE_PIECES},
}};

std::vector<ResumePage> resume_pages(const std::optional<kinds::TemplateEntree>& modele) {
    std::vector<ResumePage> resumes;
    if (!modele)
        return resumes;
    resumes.reserve(modele->pages.size());
    for (const kinds::PageEntree& page : modele->pages) {
        std::size_t manquants = 0;
        for (std::string_view genre : genres_attendus(page.page_type)) {
            const bool present =
                std::ranges::any_of(page.elements, [&](const kinds::TemplateElement& e) {
                    return kinds::element_type_name(e) == genre;
                });
            if (!present)
                ++manquants;
        }
        resumes.push_back({page.title, page.page_type, manquants, page.enabled});
    }
    return resumes;
}

std::optional<std::string> id_du_modele(const std::optional<kinds::TemplateEntree>& modele) {
    if (!modele)
        return std::nullopt;
    return id_chaine(modele->extra);
}

std::optional<kinds::TemplateEntree>
migrer_tableaux_lignes(std::optional<kinds::TemplateEntree> modele) {
    if (!modele)
        return modele;
    for (kinds::PageEntree& page : modele->pages)
        for (kinds::TemplateElement& element : page.elements)
            if (kinds::element_type_name(element) == "linesTable")
                poser_config(element, "type", json::Value("invoiceLinesTable"));
    return modele;
}

std::string couleur_principale(const std::optional<kinds::TemplateEntree>& modele) {
    if (modele && modele->theme_config)
        return modele->theme_config->primary_color;
    return theme_par_defaut().primary_color;
}

} // namespace ormelis::designer
