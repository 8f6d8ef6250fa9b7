#include "designer/tri.hpp"

#include <algorithm>
#include <utility>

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

bool genre_de_palette(std::string_view genre) {
    return std::ranges::find(PALETTE_ELEMENTS, genre) != std::end(PALETTE_ELEMENTS) &&
           std::ranges::find(EXCLUS_DE_LA_PALETTE, genre) == std::end(EXCLUS_DE_LA_PALETTE);
}

std::vector<EntreePalette> entrees_palette(const std::optional<ElementDefaults>& defauts) {
    std::vector<EntreePalette> entrees;
    if (!defauts)
        return entrees;
    // The defaults are held in byte order of their kind names, whatever the file's order.
    for (const auto& [genre, defaut] : defauts->defaults) {
        if (!genre_de_palette(genre))
            continue;
        auto categorie = defauts->categories.find(genre);
        const bool libre = categorie != defauts->categories.end() && categorie->second == "free";
        entrees.push_back({genre, std::string(libelle_du_type(genre)), libre});
    }
    return entrees;
}

void ordre_palette(std::vector<EntreePalette>& entrees) {
    // std::string compares through char_traits<char>, which orders bytes as unsigned: "É" after
    // "Z", as a byte-wise order wants.
    std::ranges::stable_sort(entrees, [](const EntreePalette& a, const EntreePalette& b) {
        if (a.libre != b.libre)
            return !a.libre;
        return a.libelle < b.libelle;
    });
}

std::string_view libelle_du_type(std::string_view genre) {
    for (const Libelle& l : LIBELLES)
        if (l.genre == genre)
            return l.libelle;
    return genre;
}

} // namespace ormelis::designer
