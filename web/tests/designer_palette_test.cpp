// The palette's contents: which kinds it offers, their entries, the buttons' order, and the
// kinds' labels.

#include "designer/libelles.hpp"
#include "designer/palette.hpp"
#include "kinds/element_kind.hpp"

#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ormelis::designer {
namespace {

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
