// The sample papers read with the editor's own readers: what the stand-in serves must load.
#include "build_render_data.hpp"
#include "essai_donnees.hpp"
#include "kinds/element.hpp"
#include "kinds/template.hpp"
#include "piece_data.hpp"

#include "json/reader.hpp"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace ormelis::maison {
namespace {

using essai::donnees;
using essai::lire_json;

// Every element of the samples is of one of the 48 kinds: a raw one would print as a placeholder.
void lire_elements(const json::Value& elements, const std::string& ou) {
    // read_template_elements reads the whole array in one call, so one bad element fails the whole
    // page; the size check after it makes sure there is one result per source element, so index i
    // in the loop pairs each result with the JSON element it came from.
    auto lus = kinds::read_template_elements(elements);
    ASSERT_TRUE(lus.has_value()) << ou << " : " << lus.error().to_string();
    ASSERT_EQ(lus->size(), elements.size()) << ou;
    for (std::size_t i = 0; i < lus->size(); ++i)
        EXPECT_TRUE((*lus)[i].is_known()) << ou << " " << elements[i]["id"];
}

// Each template's pages are read one page at a time, and each page is labelled with the file name
// and the page id, so a failure names the page it came from.
TEST(LectureTest, EveryTemplateElementReadsAsAKnownElement) {
    for (const char* fichier : {"default-quote.json", "modeles/facture-situation.json",
                                "modeles/avoir.json", "modeles/cahier.json"}) {
        auto modele = lire_json(donnees / fichier);
        for (const auto& page : modele["pages"])
            lire_elements(page["elements"], std::string(fichier) + " " + page["id"].dump());
    }
    // The catalogue holds a "templates" list, each entry with its own pages; here a failure is
    // labelled with the template's key instead of a file name.
    auto catalogue = lire_json(donnees / "base-templates.json");
    for (const auto& modele : catalogue["templates"])
        for (const auto& page : modele["pages"])
            lire_elements(page["elements"], "base-templates.json " + modele["key"].dump());
}

TEST(LectureTest, EveryPaletteDefaultReadsOnceGivenAnId) {
    auto defauts = lire_json(donnees / "element-defaults.json");
    for (const auto& [genre, defaut] : defauts["defaults"].items()) {
        json::Value element = defaut;
        element["id"] = "nouveau";
        auto lu = kinds::parse_template_element(element);
        ASSERT_TRUE(lu.has_value()) << genre << " : " << lu.error().to_string();
        EXPECT_TRUE(lu->is_known()) << genre;
        EXPECT_EQ(kinds::element_type_name(*lu), genre);
    }
}

TEST(LectureTest, EveryTemplateReadsInThePrintForm) {
    for (const char* fichier :
         {"default-quote.json", "modeles/facture-situation.json", "modeles/avoir.json"}) {
        // read_template_value reads a whole template, not only its elements; cahier.json, read in
        // the first test, is not part of this list.
        auto modele = kinds::read_template_value(lire_json(donnees / fichier));
        ASSERT_TRUE(modele.has_value()) << fichier << " : " << modele.error().to_string();
        EXPECT_FALSE(modele->pages.empty()) << fichier;
    }
}

// The pieces read as piece data and assemble into render data whose amounts are texts.
TEST(LectureTest, EveryPieceReadsAndAssembles) {
    for (const char* fichier : {"demo-devis.json", "pieces/facture-situation-2.json",
                                "pieces/avoir-fac-2025-0274.json"}) {
        // A piece is read as build parameters and then assembled. A piece with no lines counts as
        // a failure, and so does render data with no lines.
        auto piece = donnees::read_build_params_value(lire_json(donnees / fichier));
        ASSERT_TRUE(piece.has_value()) << fichier << " : " << piece.error().to_string();
        EXPECT_FALSE(piece->lines.empty()) << fichier;
        donnees::RenderData rendu = donnees::build_render_data(*piece);
        EXPECT_FALSE(rendu.lines.empty()) << fichier;
        json::Value valeur = donnees::serialize_render_data(rendu);
        // After serialization the TTC total must be a JSON string and not a number.
        EXPECT_TRUE(valeur["document"]["amountTTC"].is_string()) << fichier;
    }
}

} // namespace
} // namespace ormelis::maison
