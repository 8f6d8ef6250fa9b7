// What the workbench derives from its state: page summaries, the template's id, the migration
// of obsolete lines tables, the theme's main colour.

#include "designer/chargement.hpp"
#include "designer/editeurs.hpp"
#include "designer/pages.hpp"
#include "designer/theme.hpp"
#include "essai_designer.hpp"

#include <gtest/gtest.h>

namespace ormelis::designer {
namespace {

using essai::modele_de;

// resume_pages gives one entry per page, in order: title, page type, a count and the enabled flag.
TEST(EcranTest, ResumeDesPages) {
    auto modele = modele_de(R"({"key":"k","type":"quote","pages":[
        {"pageType":"cover","title":"Couverture","enabled":true,"elements":[
          {"id":"1","type":"logo","x":0,"y":0,"w":1,"h":1},
          {"id":"2","type":"logo","x":0,"y":0,"w":1,"h":1},
          {"id":"3","type":"companyInfo","x":0,"y":0,"w":1,"h":1},
          {"id":"4","type":"documentTitle","x":0,"y":0,"w":1,"h":1}]},
        {"pageType":"content","title":"Lignes","enabled":false,"elements":[
          {"id":"5","type":"pageNumber","x":0,"y":0,"w":1,"h":1}]},
        {"pageType":"recap","title":"Fin","enabled":true,"elements":[
          {"id":"6","type":"signatures","x":0,"y":0,"w":1,"h":1},
          {"type":"totaux","x":"an unknown kind counts for nothing"}]},
        {"pageType":"Cover","title":"Autre","enabled":true,"elements":[]}]})");
    // The count follows the page type and the page's elements. The disabled "content" page gives
    // 0, and so does "Cover": the type lookup is case-sensitive, so "Cover" does not match
    // "cover". The element with no id and a string x adds nothing to "Fin".
    EXPECT_EQ(resume_pages(modele), (std::vector<ResumePage>{
                                        {"Couverture", "cover", 2, true},
                                        {"Lignes", "content", 0, false},
                                        {"Fin", "recap", 1, true},   // totals missing
                                        {"Autre", "Cover", 0, true}, // not in the table
                                    }));
    // With no template there are no summaries, rather than a failure.
    EXPECT_TRUE(resume_pages(std::nullopt).empty());
    // The default page-type table runs from "cover" to "doeAttachments"; both ends are pinned
    // here.
    EXPECT_EQ(TYPES_DE_PAGE_DEFAUTS.front().page_type, "cover");
    EXPECT_EQ(TYPES_DE_PAGE_DEFAUTS.back().page_type, "doeAttachments");
}

// id_du_modele returns the top-level "id" only when it is a non-empty string; an empty string, a
// number or no member at all give nullopt.
TEST(EcranTest, IdentifiantDuModele) {
    struct Cas {
        const char* id;
        std::optional<std::string> attendu;
    };
    // Each fragment is spliced in just before the closing brace, so it becomes a top-level member;
    // the empty fragment leaves the template without an id.
    for (const Cas& c : {Cas{R"(,"id":"mdl-1")", "mdl-1"}, Cas{R"(,"id":"")", std::nullopt},
                         Cas{R"(,"id":3)", std::nullopt}, Cas{"", std::nullopt}}) {
        auto modele =
            modele_de(std::string(R"({"key":"k","type":"quote","pages":[])") + c.id + "}");
        // Streaming c.id names the failing case in the test output.
        EXPECT_EQ(id_du_modele(modele), c.attendu) << c.id;
    }
    EXPECT_EQ(id_du_modele(std::nullopt), std::nullopt);
}

// Every "linesTable", on any page, becomes "invoiceLinesTable" and keeps its other members, even
// the unknown "zz"; other kinds are left alone.
TEST(EcranTest, LesTableauxDeLignesObsoletesDeviennentDesTableauxDAvancement) {
    auto modele = modele_de(R"({"key":"k","type":"quote","pages":[
        {"pageType":"content","title":"A","enabled":true,"elements":[
          {"id":"l","type":"linesTable","x":1,"y":2,"w":3,"h":4,"stripedRows":true,"zz":"garde"},
          {"id":"q","type":"quoteLinesTable","x":1,"y":2,"w":3,"h":4}]},
        {"pageType":"content","title":"B","enabled":true,"elements":[
          {"id":"m","type":"linesTable","x":1,"y":2,"w":3,"h":4}]}]})");
    auto migre = migrer_tableaux_lignes(modele);
    ASSERT_TRUE(migre);
    const auto& a = migre->pages[0].elements;
    EXPECT_EQ(kinds::element_type_name(a[0]), "invoiceLinesTable");
    EXPECT_TRUE(lire_config_booleen(a[0], "stripedRows"));
    EXPECT_EQ(lire_config_texte(a[0], "zz"), "garde");
    // The "quoteLinesTable" element comes out equal to the input.
    EXPECT_EQ(a[1], modele.pages[0].elements[1]);
    EXPECT_EQ(kinds::element_type_name(migre->pages[1].elements[0]), "invoiceLinesTable");
    EXPECT_EQ(migrer_tableaux_lignes(std::nullopt), std::nullopt);
}

TEST(EcranTest, CouleurPrincipale) {
    // "1f2937" is the fallback both with no template and with a template that has no themeConfig.
    EXPECT_EQ(couleur_principale(std::nullopt), "1f2937");
    EXPECT_EQ(couleur_principale(modele_de(R"({"key":"k","type":"q","pages":[]})")), "1f2937");
    auto avec =
        modele_de(R"({"key":"k","type":"q","pages":[],"themeConfig":{"primaryColor":"abcdef",
        "secondaryColor":"","accentColor":"","textColor":"","lightBgColor":"","fontFamily":"",
        "baseFontSize":9,"pageMarginTop":1,"pageMarginBottom":1,"pageMarginLeft":1,"pageMarginRight":1}})");
    // When themeConfig is present, its primaryColor is returned as given.
    EXPECT_EQ(couleur_principale(avec), "abcdef");
}

} // namespace
} // namespace ormelis::designer
