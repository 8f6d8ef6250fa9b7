// What the workbench derives from its state: page summaries, the template's id, the migration
// of obsolete lines tables, the palette's entries and their order, the kinds' labels.

#include "designer/chargement.hpp"
#include "designer/editeurs.hpp"
#include "designer/pages.hpp"
#include "designer/theme.hpp"
#include "designer/tri.hpp"
#include "essai_designer.hpp"

#include <gtest/gtest.h>

namespace ormelis::designer {
namespace {

using essai::modele_de;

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
    EXPECT_EQ(resume_pages(modele), (std::vector<ResumePage>{
                                        {"Couverture", "cover", 2, true},
                                        {"Lignes", "content", 0, false},
                                        {"Fin", "recap", 1, true},   // totals missing
                                        {"Autre", "Cover", 0, true}, // not in the table
                                    }));
    EXPECT_TRUE(resume_pages(std::nullopt).empty());
    EXPECT_EQ(TYPES_DE_PAGE_DEFAUTS.front().page_type, "cover");
    EXPECT_EQ(TYPES_DE_PAGE_DEFAUTS.back().page_type, "doeAttachments");
}

TEST(EcranTest, IdentifiantDuModele) {
    struct Cas {
        const char* id;
        std::optional<std::string> attendu;
    };
    for (const Cas& c : {Cas{R"(,"id":"mdl-1")", "mdl-1"}, Cas{R"(,"id":"")", std::nullopt},
                         Cas{R"(,"id":3)", std::nullopt}, Cas{"", std::nullopt}}) {
        auto modele =
            modele_de(std::string(R"({"key":"k","type":"quote","pages":[])") + c.id + "}");
        EXPECT_EQ(id_du_modele(modele), c.attendu) << c.id;
    }
    EXPECT_EQ(id_du_modele(std::nullopt), std::nullopt);
}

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
    EXPECT_EQ(a[1], modele.pages[0].elements[1]);
    EXPECT_EQ(kinds::element_type_name(migre->pages[1].elements[0]), "invoiceLinesTable");
    EXPECT_EQ(migrer_tableaux_lignes(std::nullopt), std::nullopt);
}

TEST(EcranTest, CouleurPrincipale) {
    EXPECT_EQ(couleur_principale(std::nullopt), "1f2937");
    EXPECT_EQ(couleur_principale(modele_de(R"({"key":"k","type":"q","pages":[]})")), "1f2937");
    auto avec =
        modele_de(R"({"key":"k","type":"q","pages":[],"themeConfig":{"primaryColor":"abcdef",
        "secondaryColor":"","accentColor":"","textColor":"","lightBgColor":"","fontFamily":"",
        "baseFontSize":9,"pageMarginTop":1,"pageMarginBottom":1,"pageMarginLeft":1,"pageMarginRight":1}})");
    EXPECT_EQ(couleur_principale(avec), "abcdef");
}

ElementDefaults defauts_de(std::initializer_list<const char*> genres,
                           std::map<std::string, std::string> categories) {
    ElementDefaults d;
    for (const char* genre : genres)
        d.defaults[genre] = json::Value::object();
    d.categories = std::move(categories);
    return d;
}

std::vector<std::string> libelles(const std::vector<EntreePalette>& entrees) {
    std::vector<std::string> sortie;
    for (const auto& e : entrees)
        sortie.push_back(e.libelle + (e.libre ? " (libre)" : ""));
    return sortie;
}

TEST(PaletteTest, EntreesEtOrdre) {
    // Every addable kind: the labels in byte order ("TVA" before "Tableau").
    std::vector<const char*> tous;
    for (std::string_view g : PALETTE_ELEMENTS)
        tous.push_back(g.data());
    ElementDefaults complet;
    for (const char* g : tous)
        complet.defaults[g] = json::Value::object();
    complet.defaults["advanceTable"] = json::Value::object(); // outside the palette
    complet.defaults["inconnu"] = json::Value::object();
    auto entrees = entrees_palette(complet);
    ordre_palette(entrees);
    EXPECT_EQ(libelles(entrees), (std::vector<std::string>{"1ère page",
                                                           "Attestation TVA",
                                                           "CGV",
                                                           "Client",
                                                           "Forme",
                                                           "Image",
                                                           "Infos chantier",
                                                           "Infos doc",
                                                           "Logo",
                                                           "Mentions",
                                                           "N° page",
                                                           "Récap par titre",
                                                           "Signatures",
                                                           "Société",
                                                           "TVA",
                                                           "Tableau",
                                                           "Tableau avancement",
                                                           "Tableau de données",
                                                           "Tableau lignes devis",
                                                           "Texte",
                                                           "Titre",
                                                           "Totaux"}));

    // "free" exactly sets a kind apart, after the others.
    auto libres = entrees_palette(
        defauts_de({"text", "image", "logo", "shape"},
                   {{"text", "free"}, {"image", "Free"}, {"shape", "free"}, {"autre", "free"}}));
    ordre_palette(libres);
    EXPECT_EQ(libelles(libres),
              (std::vector<std::string>{"Image", "Logo", "Forme (libre)", "Texte (libre)"}));
    EXPECT_EQ(libres[0].genre, "image");

    EXPECT_TRUE(entrees_palette(std::nullopt).empty());
    EXPECT_TRUE(entrees_palette(ElementDefaults{}).empty());
}

TEST(PaletteTest, OrdreStable) {
    std::vector<EntreePalette> entrees = {
        {"b", "Même", true}, {"a", "Même", false}, {"c", "Même", true}, {"d", "Avant", true}};
    ordre_palette(entrees);
    std::vector<std::string> genres;
    for (const auto& e : entrees)
        genres.push_back(e.genre);
    EXPECT_EQ(genres, (std::vector<std::string>{"a", "d", "b", "c"}));
}

TEST(PaletteTest, LibellesDesTypes) {
    const std::pair<std::string_view, std::string_view> cas[] = {
        {"doeAttachmentsList", "Bordereau des pièces"},
        {"linesTable", "Tableau lignes (obsolète)"},
        {"acompteCalculationTable", "Calcul de l'acompte"},
        {"<untyped>", "<untyped>"},
        {"Logo", "Logo"}, // not a kind name: itself
        {"", ""},
    };
    for (const auto& [genre, libelle] : cas)
        EXPECT_EQ(libelle_du_type(genre), libelle) << genre;
    // Every one of the 48 kinds has a label of its own.
    for (std::string_view genre : kinds::kind_tags)
        EXPECT_NE(libelle_du_type(genre), genre) << genre;
}

} // namespace
} // namespace ormelis::designer
