#include "designer/libelles.hpp"

namespace ormelis::designer {

namespace {

struct Libelle {
    std::string_view genre;
    std::string_view libelle;
};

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

} // namespace

std::string_view libelle_du_type(std::string_view genre) {
    for (const Libelle& l : LIBELLES)
        if (l.genre == genre)
            return l.libelle;
    return genre;
}

} // namespace ormelis::designer
