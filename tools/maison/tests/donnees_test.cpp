// The sample papers: valid JSON, amounts that add up, the keys the editor reads.
#include "essai_donnees.hpp"
#include "foyer.hpp"

#include "json/reader.hpp"
#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace ormelis::maison {
namespace {

using essai::donnees;
using essai::lire_json;

// Sorted so that failures over the data files are reported in the same order on each run.
std::vector<std::filesystem::path> fichiers_json() {
    std::vector<std::filesystem::path> fichiers;
    for (const auto& entree : std::filesystem::recursive_directory_iterator(donnees))
        if (entree.path().extension() == ".json")
            fichiers.push_back(entree.path());
    std::sort(fichiers.begin(), fichiers.end());
    return fichiers;
}

// The pieces of the household: each data file with the template it prints with.
std::vector<std::pair<std::string, std::string>> pieces() {
    // Reads the manifest's "documents" entries: the data file first, its template second.
    std::vector<std::pair<std::string, std::string>> liste;
    auto manifeste = lire_json(donnees / "foyer.json");
    for (const auto& document : manifeste["documents"])
        liste.emplace_back(document["donnees"], document["modele"]);
    EXPECT_EQ(liste.size(), 3u);
    return liste;
}

// Amounts are whole centimes; percentages of VAT as whole numbers, here 10 or 20.
std::int64_t centimes(const json::Value& v) {
    // Records the failure for a non-integer amount. A non-number then yields 0, so the remaining
    // checks still run.
    EXPECT_TRUE(v.is_number_integer()) << v.dump();
    return v.is_number() ? v.get<std::int64_t>() : 0;
}

std::int64_t taux_pour_cent(const json::Value& taux) {
    // Rates are fractions, for example 0.2 for 20 %. The near-check confirms they are whole
    // percentages. llround, rather than truncation, keeps a product that lands a hair below a
    // whole number from losing one.
    double pour_cent = taux.get<double>() * 100;
    EXPECT_NEAR(pour_cent, std::round(pour_cent), 1e-9) << taux.dump();
    return std::llround(pour_cent);
}

// VAT of an amount, rounded half away from zero, in whole centimes.
std::int64_t tva(std::int64_t base, std::int64_t pour_cent) {
    // Adding 50 before dividing rounds half up. For example, 1025 centimes at 10 % gives (10250 +
    // 50) / 100 = 103, from 102.5.
    return (base * pour_cent + 50) / 100;
}

TEST(DonneesTest, EveryFileIsValidJson) {
    auto fichiers = fichiers_json();
    // At least ten files must be found, so an empty or misplaced data folder fails instead of
    // passing with nothing to check.
    EXPECT_GE(fichiers.size(), 10u);
    for (const auto& fichier : fichiers)
        lire_json(fichier);
}

TEST(DonneesTest, TheHouseholdLoadsAndEveryPieceHasItsFiles) {
    auto foyer = Foyer::charger(donnees);
    ASSERT_TRUE(foyer.has_value()) << foyer.error();
    std::set<std::string> ids;
    auto manifeste = lire_json(donnees / "foyer.json");
    // Ids must be unique across both shelves together. insert's second is false on a duplicate,
    // and eight ids are expected in all.
    for (const auto* etagere : {"modeles", "documents"})
        for (const auto& article : manifeste[etagere])
            EXPECT_TRUE(ids.insert(article["id"].get<std::string>()).second) << article["id"];
    EXPECT_EQ(ids.size(), 8u);
}

TEST(DonneesTest, LineAmountsAreQuantityTimesUnitPriceWithTheirVat) {
    for (const auto& [fichier, modele] : pieces()) {
        auto piece = lire_json(donnees / fichier);
        for (const auto& ligne : piece["lines"]) {
            std::string type = ligne["type"];
            // These line types carry no amounts.
            if (type == "section" || type == "freeText" || type == "text")
                continue;
            std::int64_t ht = centimes(ligne["amountHt"]);
            // unitPrice is in centimes like amountHt, and quantity may be fractional. For example,
            // 2.5 × 1200 = 3000.
            double produit = ligne["quantity"].get<double>() * ligne["unitPrice"].get<double>();
            EXPECT_NEAR(produit, static_cast<double>(ht), 1e-6) << fichier << " " << ligne["id"];
            std::int64_t pour_cent = taux_pour_cent(ligne["vat"]["rate"]);
            // For example, 1025 centimes at 10 % must carry 1025 + 103 = 1128.
            EXPECT_EQ(centimes(ligne["amountInclTaxes"]), ht + tva(ht, pour_cent))
                << fichier << " " << ligne["id"];
        }
    }
}

TEST(DonneesTest, VatBandsAndTotalsAddUp) {
    for (const auto& [fichier, modele] : pieces()) {
        auto piece = lire_json(donnees / fichier);
        // What is billed on each line: its whole amount, or for a progress statement the
        // month's advancement.
        std::map<std::int64_t, std::int64_t> bases;
        // Lines without a "vat" object, such as sections, add nothing to any band.
        for (const auto& ligne : piece["lines"]) {
            if (!ligne.contains("vat"))
                continue;
            // A progress-statement line bills only this period's advancement, not its whole
            // amount.
            std::int64_t facture = ligne.contains("advCumulativePercent")
                                       ? centimes(ligne["advMonthAmount"])
                                       : centimes(ligne["amountHt"]);
            bases[taux_pour_cent(ligne["vat"]["rate"])] += facture;
        }
        std::map<std::int64_t, std::int64_t> bandes;
        std::int64_t total_tva = 0;
        for (const auto& bande : piece["vatBands"]) {
            std::int64_t pour_cent = taux_pour_cent(bande["rate"]);
            std::int64_t base = centimes(bande["baseHT"]);
            bandes[pour_cent] = base;
            // Each band's VAT is rounded once from its base, not summed from rounded line VATs.
            EXPECT_EQ(centimes(bande["vatAmount"]), tva(base, pour_cent)) << fichier;
            total_tva += centimes(bande["vatAmount"]);
        }
        // Comparing whole maps means a missing, extra or differently based band fails.
        EXPECT_EQ(bandes, bases) << fichier;
        std::int64_t ht = 0;
        for (auto [taux, base] : bases)
            ht += base;
        EXPECT_EQ(centimes(piece["amountHT"]), ht) << fichier;
        EXPECT_EQ(centimes(piece["amountTVA"]), total_tva) << fichier;
        EXPECT_EQ(centimes(piece["amountTTC"]), ht + total_tva) << fichier;
        // Only pieces that carry a net to pay are checked against TTC minus the warranty
        // retention.
        if (piece.contains("amountNetToPay")) {
            EXPECT_EQ(centimes(piece["amountNetToPay"]),
                      centimes(piece["amountTTC"]) - centimes(piece["amountWarrantyRetention"]))
                << fichier;
        }
    }
}

TEST(DonneesTest, ProgressFiguresFollowTheLinesPercentages) {
    bool vu = false;
    for (const auto& [fichier, modele] : pieces()) {
        auto piece = lire_json(donnees / fichier);
        if (!piece.contains("amountCumulativeAdvancementHT"))
            continue;
        vu = true;
        std::int64_t cumul = 0;
        std::int64_t anterieur = 0;
        std::int64_t mois = 0;
        for (const auto& ligne : piece["lines"]) {
            if (!ligne.contains("advCumulativePercent"))
                continue;
            std::int64_t ht = centimes(ligne["amountHt"]);
            std::int64_t c = centimes(ligne["advCumulativePercent"]);
            std::int64_t p = centimes(ligne["advPreviousPercent"]);
            // Percentages are whole numbers, read through centimes. These checks require the
            // cumulative and previous amounts to be whole centimes. For example, 12345 at 30 %
            // gives 370350, which leaves 50 and fails.
            EXPECT_EQ(ht * c % 100, 0) << ligne["id"];
            EXPECT_EQ(ht * p % 100, 0) << ligne["id"];
            // For example, ht 20000 with 60 % cumulative and 40 % previous gives 20000 × 20 =
            // 400000, so the month's amount must be 4000.
            EXPECT_EQ(centimes(ligne["advMonthAmount"]) * 100, ht * (c - p)) << ligne["id"];
            EXPECT_EQ(ligne["cumulativeAdvancement"], std::to_string(c) + "%");
            EXPECT_EQ(ligne["previousAdvancement"], std::to_string(p) + "%");
            // These divisions are exact, given the two modulo checks above.
            cumul += ht * c / 100;
            anterieur += ht * p / 100;
            mois += centimes(ligne["advMonthAmount"]);
        }
        EXPECT_EQ(centimes(piece["amountCumulativeAdvancementHT"]), cumul);
        EXPECT_EQ(centimes(piece["amountPreviousAdvancementHT"]), anterieur);
        EXPECT_EQ(centimes(piece["amountAdvancementHT"]), mois);
        // The advancement TTC must equal the piece's own TTC.
        EXPECT_EQ(centimes(piece["amountAdvancementTTC"]), centimes(piece["amountTTC"]));
    }
    // Fails if no piece carries amountCumulativeAdvancementHT at all.
    EXPECT_TRUE(vu) << "the household has a progress statement";
}

// The demonstration quote is what the print press cuts over pages: it must stay a real test.
TEST(DonneesTest, DemoQuoteHasTheShapeThatExercisesPagination) {
    auto devis = lire_json(donnees / "demo-devis.json");
    int prix = 0;
    int textes = 0;
    int sous_sections = 0;
    int longues = 0;
    for (const auto& ligne : devis["lines"]) {
        std::string type = ligne["type"];
        // A section counts only at depth 1 or more, the bool adding 0 or 1. Any type other than
        // section or freeText counts as a priced line.
        if (type == "section")
            sous_sections += ligne["depth"].get<double>() >= 1;
        else if (type == "freeText")
            ++textes;
        else
            ++prix;
        // size() counts bytes, so each accented character adds more than one.
        if (ligne["label"].get<std::string>().size() > 120)
            ++longues;
    }
    EXPECT_GE(prix, 55);
    EXPECT_GE(textes, 3);
    EXPECT_GE(sous_sections, 4);
    EXPECT_GE(longues, 5);
    EXPECT_EQ(devis["vatBands"].size(), 2u);
}

TEST(DonneesTest, ColoursAreSixHexDigitsWithoutHash) {
    const std::regex six_chiffres("[0-9a-f]{6}");
    // Declared as std::function so the lambda can call itself. Array items inherit their parent's
    // key, so strings inside a "colors" array are checked too. Only lowercase hex matches, so
    // "#ff0000" and "FF0000" both fail.
    std::function<void(const json::Value&, const std::string&, const std::string&)> parcourir =
        [&](const json::Value& v, const std::string& cle, const std::string& fichier) {
            if (v.is_object()) {
                for (const auto& [k, enfant] : v.items())
                    parcourir(enfant, k, fichier);
            } else if (v.is_array()) {
                for (const auto& enfant : v)
                    parcourir(enfant, cle, fichier);
            } else if (v.is_string() && (cle.ends_with("Color") || cle == "color")) {
                EXPECT_TRUE(std::regex_match(v.get<std::string>(), six_chiffres))
                    << fichier << " " << cle << " " << v;
            }
        };
    for (const auto& fichier : fichiers_json())
        parcourir(lire_json(fichier), "", fichier.string());
}

// The designer sets a table's column widths against the table's width in millimetres: the
// columns a table shows must fill it, or its editor says the widths are wrong.
TEST(DonneesTest, TableColumnsFillTheirTableInMillimetres) {
    const std::set<std::string> tableaux = {"linesTable", "invoiceLinesTable", "quoteLinesTable",
                                            "dataTable"};
    int vus = 0;
    // Nested tables are checked too, because after checking a table the walk still descends into
    // its children.
    std::function<void(const json::Value&, const std::string&)> parcourir =
        [&](const json::Value& v, const std::string& fichier) {
            if (v.is_array()) {
                for (const auto& enfant : v)
                    parcourir(enfant, fichier);
                return;
            }
            if (!v.is_object())
                return;
            const auto type = v.find("type");
            const auto colonnes = v.find("columns");
            if (type != v.end() && type->is_string() &&
                tableaux.contains(type->get<std::string>()) && colonnes != v.end() &&
                colonnes->is_array()) {
                // Only a lines-table column whose `visible` is true is printed.
                const bool lignes = *type != "dataTable";
                double somme = 0;
                for (const auto& c : *colonnes) {
                    const auto visible = c.find("visible");
                    // On a lines table, a column whose "visible" is missing or not true is
                    // skipped. A dataTable counts every column.
                    if (lignes && (visible == c.end() || *visible != true))
                        continue;
                    somme += c.value("width", 0.0);
                }
                // A missing width or w counts as 0. The sum must lie within 0.5 mm of the table's
                // width.
                EXPECT_LT(std::abs(somme - v.value("w", 0.0)), 0.5)
                    << fichier << " " << v.value("id", std::string()) << ": " << somme;
                ++vus;
            }
            for (const auto& [cle, enfant] : v.items())
                parcourir(enfant, fichier);
        };
    for (const auto& fichier : fichiers_json())
        parcourir(lire_json(fichier), fichier.string());
    // At least eight tables must have been found across all files.
    EXPECT_GE(vus, 8);
}

// A page save names its page by "id", and anchors name elements by "id": both must be unique.
TEST(DonneesTest, TemplatePagesAndElementsCarryUniqueIds) {
    for (const char* fichier :
         {"default-quote.json", "modeles/facture-situation.json", "modeles/avoir.json",
          "modeles/atelier.json", "modeles/cahier.json"}) {
        auto modele = lire_json(donnees / fichier);
        std::set<std::string> pages;
        // Element ids are collected over every page of one template, so they must be unique across
        // pages, not only within one.
        std::set<std::string> elements;
        for (const auto& page : modele["pages"]) {
            // ASSERT ends the test at the first page without a string id, since the insert below
            // needs one.
            ASSERT_TRUE(page["id"].is_string()) << fichier;
            EXPECT_TRUE(pages.insert(page["id"].get<std::string>()).second) << page["id"];
            for (const auto& element : page["elements"])
                EXPECT_TRUE(elements.insert(element["id"].get<std::string>()).second)
                    << fichier << " " << element["id"];
        }
    }
}

// The workshop template exists for the designer's awkward cases; each must stay in it.
TEST(DonneesTest, TheWorkshopTemplateHoldsTheDesignersAwkwardCases) {
    auto modele = lire_json(donnees / "modeles/atelier.json");
    auto texte = [](const json::Value& objet, const char* cle) {
        auto it = objet.find(cle);
        return it != objet.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto vrai = [](const json::Value& objet, const char* cle) {
        auto it = objet.find(cle);
        return it != objet.end() && it->is_boolean() && it->get<bool>();
    };
    std::set<std::string> ids;
    for (const auto& page : modele["pages"])
        for (const auto& element : page["elements"])
            ids.insert(texte(element, "id"));
    // Only these four types count as shared when fixed on all pages.
    const std::set<std::string> partageables = {"pageNumber", "legalFooter", "logo", "companyInfo"};
    std::map<std::string, int> cas;
    for (const auto& page : modele["pages"]) {
        for (const auto& element : page["elements"]) {
            const std::string type = texte(element, "type");
            if (type == "linesTable")
                ++cas["linesTable"];
            // An element counts as anchored only when anchorTo names an element of this template.
            if (ids.contains(texte(element, "anchorTo")))
                ++cas["ancre"];
            if (vrai(element, "fixedOnAllPages") && partageables.contains(type))
                ++cas["partage:" + type];
            if (vrai(element, "pinToBottom"))
                ++cas["epingle"];
            // tamponAtelier is the one type counted as "inconnu".
            if (type == "tamponAtelier")
                ++cas["inconnu"];
        }
    }
    // Exact equality: any new case, or a second element of a counted kind, changes the map and
    // fails.
    EXPECT_EQ(cas, (std::map<std::string, int>{{"ancre", 2},
                                               {"epingle", 1},
                                               {"inconnu", 1},
                                               {"linesTable", 1},
                                               {"partage:legalFooter", 1},
                                               {"partage:logo", 1},
                                               {"partage:pageNumber", 1}}));
}

TEST(DonneesTest, DesignerContentFilesHaveTheirRequiredKeys) {
    auto schema = lire_json(donnees / "config-schema.json");
    EXPECT_TRUE(schema["schemas"].is_object());
    for (const auto* catalogue : {"companyInfo", "clientInfo", "siteInfo", "totals"})
        EXPECT_TRUE(schema["variables"][catalogue].is_array()) << catalogue;
    const std::set<std::string> variantes = {"switch", "text",   "color",           "select",
                                             "radio",  "number", "variableMapping", "group"};
    // Each form needs a title. Each field needs a type from the fixed set, a key, a label, and a
    // resolvedSection of "content" or "format".
    for (const auto& [genre, formulaire] : schema["schemas"].items()) {
        EXPECT_TRUE(formulaire["title"].is_string()) << genre;
        for (const auto& champ : formulaire["fields"]) {
            EXPECT_TRUE(variantes.contains(champ["type"].get<std::string>())) << genre;
            EXPECT_TRUE(champ["key"].is_string()) << genre;
            EXPECT_TRUE(champ["label"].is_string()) << genre;
            std::string rubrique = champ["resolvedSection"];
            EXPECT_TRUE(rubrique == "content" || rubrique == "format") << genre;
        }
    }

    auto defauts = lire_json(donnees / "element-defaults.json");
    // Exactly 48 category entries are expected.
    EXPECT_EQ(defauts["categories"].size(), 48u);
    for (const auto& [genre, defaut] : defauts["defaults"].items()) {
        // Each default is stored under its own type, has no id, and has a category entry.
        EXPECT_EQ(defaut["type"], genre);
        EXPECT_FALSE(defaut.contains("id"))
            << genre << ": the designer gives each new element its id";
        EXPECT_TRUE(defauts["categories"].contains(genre)) << genre;
    }

    auto catalogue = lire_json(donnees / "base-templates.json");
    ASSERT_FALSE(catalogue["templates"].empty());
    for (const auto& modele : catalogue["templates"]) {
        EXPECT_TRUE(modele["key"].is_string());
        EXPECT_TRUE(modele["type"].is_string());
        EXPECT_TRUE(modele["pages"].is_array());
        // Catalogue templates carry a key but no id.
        EXPECT_FALSE(modele.contains("id")) << "catalogue templates are not the household's";
    }
}

} // namespace
} // namespace ormelis::maison
