/*
 * Maps kind names and page-type names to French labels by linear search in two fixed tables, with
 * generic fallbacks for names not in them. The views returned point into the static tables or
 * string literals. The exception is detail_du_type, whose view is of the caller's own characters
 * and lasts only as long as they do.
 */
#include "designer/libelles.hpp"

#include "kinds/element.hpp"

#include <cstddef>

namespace ormelis::designer {

namespace {

struct Libelle {
    std::string_view genre;
    std::string_view libelle;
};

// Each entry pairs a kind name from the document model, matched exactly and case-sensitively, with
// its French label; the first matching entry wins.
constexpr Libelle LIBELLES[] = {
    {"logo", "Logo"},
    {"companyInfo", "Société"},
    {"clientInfo", "Client"},
    {"documentInfo", "Infos doc"},
    {"documentTitle", "Titre"},
    {"linesTable", "Tableau lignes (obsolète)"},
    {"quoteLinesTable", "Tableau lignes devis"},
    {"invoiceLinesTable", "Tableau avancement"},
    {"totals", "Totaux"},
    {"vatBands", "TVA"},
    {"signatures", "Signatures"},
    {"cgv", "CGV"},
    {"firstPageContent", "1ère page"},
    {"legalFooter", "Mentions"},
    {"pageNumber", "N° page"},
    {"text", "Texte"},
    {"image", "Image"},
    {"shape", "Forme"},
    {"freeTable", "Tableau"},
    {"dataTable", "Tableau de données"},
    {"moratoryInterestTable", "Tableau intérêts moratoires"},
    {"obligationsTable", "Obligations"},
    {"personnelTable", "Personnel"},
    {"executionConditions", "Cond. exécution"},
    {"financialConditions", "Cond. financières"},
    {"siteInfo", "Infos chantier"},
    {"commandSummaryFtpTable", "Récap commande FTP"},
    {"acompteCalculationTable", "Calcul de l'acompte"},
    {"previousBillingFtpList", "Avancement antérieur FTP"},
    {"ftpMonthlyRecap", "Récap mensuel FTP"},
    {"guaranteeTable", "Garantie / cautions"},
    {"subcontractorMarketTable", "Marché sous-traitants"},
    {"subcontractorDeductionTable", "Déduction paiement direct"},
    {"cautionsTable", "Cautions"},
    {"validationWorkflowTable", "Suivi validations"},
    {"paymentBreakdownTable", "Ventilation paiement"},
    {"beneficiarySubDetailTable", "Sous-détail bénéficiaires"},
    {"revisionModalitiesTable", "Révision - Modalités"},
    {"revisionCalculationsTable", "Révision - Calculs"},
    {"revisionSummaryTable", "Révision - Récap"},
    {"invoiceRevisionNotice", "Statut révision"},
    {"metricDetailTable", "Détail métrique"},
    {"levelSummaryTable", "Récap par titre"},
    {"attestationTvaForm", "Attestation TVA"},
    {"advanceTable", "Avance sur travaux"},
    {"doeStakeholdersTable", "Intervenants"},
    {"doeGuaranteesTable", "Garanties légales"},
    {"doeAttachmentsList", "Bordereau des pièces"},
};

// Page-type names with their labels, searched the same way as the kinds.
constexpr Libelle TYPES_DE_PAGE[] = {
    {"cover", "Couverture"},
    {"content", "Contenu"},
    {"recap", "Récapitulatif"},
    {"cgv", "Conditions générales"},
    {"attestation", "Attestation"},
    {"advance", "Avance"},
    {"subcontractCover", "Couverture sous-traitance"},
    {"supplierCover", "Couverture fournisseur"},
    {"metricDetail", "Détail métrique"},
    {"marketSummary", "Récap du marché"},
    {"previousBilling", "Facturation antérieure"},
    {"marketBilling", "Facturation du marché"},
    {"certificate", "Certificat de paiement"},
    {"moratoryInterestDetail", "Intérêts moratoires"},
    {"guarantee", "Garantie"},
    {"validationWorkflow", "Suivi des validations"},
    {"paymentBreakdown", "Ventilation du paiement"},
    {"beneficiarySubDetail", "Sous-détail bénéficiaires"},
    {"revisionModalities", "Révision - Modalités"},
    {"revisionCalculations", "Révision - Calculs"},
    {"revisionSummary", "Révision - Récap"},
    {"doeCover", "Couverture DOE"},
    {"doeStakeholders", "Intervenants DOE"},
    {"doeWorks", "Travaux DOE"},
    {"doeGuarantees", "Garanties DOE"},
    {"doeAttachments", "Pièces du DOE"},
};

// A linear scan for the first entry whose name equals nom; it returns null when no entry matches.
template <std::size_t N>
const Libelle* trouver(const Libelle (&table)[N], std::string_view nom) {
    for (const Libelle& l : table)
        if (l.genre == nom)
            return &l;
    return nullptr;
}

} // namespace

std::string_view libelle_du_type(std::string_view genre) {
    if (const Libelle* l = trouver(LIBELLES, genre))
        return l->libelle;
    // Outside the table, the untyped element name gets its own label and any other name shares one
    // generic label.
    return genre == kinds::untyped_element_name ? "Élément sans type" : "Élément non reconnu";
}

std::optional<std::string_view> detail_du_type(std::string_view genre) {
    // A detail is given only for a name that is non-empty, not in the table and not the untyped
    // name; the view returned is the argument itself.
    if (trouver(LIBELLES, genre) != nullptr || genre == kinds::untyped_element_name ||
        genre.empty())
        return std::nullopt;
    return genre;
}

std::string libelle_du_type_de_page(std::string_view type) {
    if (const Libelle* l = trouver(TYPES_DE_PAGE, type))
        return std::string(l->libelle);
    // Example: "foo" reads as "Autre type : foo", and an empty type reads as "Sans type".
    if (type.empty())
        return "Sans type";
    return "Autre type : " + std::string(type);
}

} // namespace ormelis::designer
